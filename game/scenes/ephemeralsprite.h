#pragma once
// An effect sprite shown once at a point for two seconds: the hidden-object
// game's find, hint and fingerprint effects. The moving kind also glides
// toward the hint button while it shows. The game window updates its
// effects every time it is drawn, so the glide advances once per frame; it
// is drawn on every tick while one shows. Every showing plays the effect
// from its start (see RenewEffect).

#include <cstdint>
#include <memory>

class TClock;
class TSprite;

// An effect sprite plays its particle script once: the script ends it and
// the effect task lets it go. So before a showing, an effect sprite that
// has been drawn (its script has begun) gives way to a fresh one of the
// same script, layer, draw record and particle offset, in its place under
// its parent, and the effect task goes on `clock` (null: the platform
// time), as the task the fresh one joins may be new. One not drawn yet
// waits at its start and is kept, as is a sprite of any other kind.
void RenewEffect(std::shared_ptr<TSprite>& sprite, TClock* clock);

class CEphemeralSprite {
public:
    static constexpr uint32_t kShowMs = 2000;

    // `parent` is the game window's holder of the sprite the effect is
    // added to. `clock` (null: the platform time) drives the shared effect
    // animation, so effects pause with the window's modal state.
    CEphemeralSprite(const std::shared_ptr<TSprite>& sprite, const std::shared_ptr<TSprite>* parent,
                     TClock* clock);
    virtual ~CEphemeralSprite() = default;
    CEphemeralSprite(const CEphemeralSprite&) = delete;
    CEphemeralSprite& operator=(const CEphemeralSprite&) = delete;

    // Shows (again) at the point, from now on (platform milliseconds), the
    // effect from its start.
    void Show(int x, int y);
    void Show(int x, int y, uint32_t now);
    // Removes the sprite once it has shown for kShowMs.
    virtual void Update();
    virtual void Update(uint32_t now);

    bool IsShowing() const { return mStart != 0; }
    const std::shared_ptr<TSprite>& GetSprite() const { return mSprite; }

private:
    std::shared_ptr<TSprite> mSprite;
    // 0: not showing.
    uint32_t mStart = 0;
    const std::shared_ptr<TSprite>* mParent;
    TClock* mClock;
};

class CEphemeralMovingSprite : public CEphemeralSprite {
public:
    // Where the effect glides: the hint button.
    static constexpr float kTargetX = 74.0f;
    static constexpr float kTargetY = 111.0f;
    // Share of the remaining way covered each frame.
    static constexpr float kStep = 0.06f;

    using CEphemeralSprite::CEphemeralSprite;
    using CEphemeralSprite::Update;
    void Update(uint32_t now) override;
};
