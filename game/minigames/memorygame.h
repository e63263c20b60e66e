#pragma once
// "MemoryGame": the keys-and-keyholes lock. The keys are the objects of a
// layered PSD scene ("key1", "key2", ...); the keyholes are image windows
// beside the game window ("keyhole1", ...). A dragged key lights the
// keyhole it comes near; dropped into its own keyhole in number order from
// 1 it unlocks it with the animation "<unlockAnim><n>.xml", and any other
// drop sends every key home and starts the order again. Won when every
// keyhole holds its key.

#include "game/minigames/rules/keysrules.h"
#include "game/scenes/pickableobjectgame.h"

#include <memory>
#include <vector>

class TSprite;

class CMemoryGame : public CPickableObjectGame {
public:
    CMemoryGame();
    ~CMemoryGame() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &CMemoryGame::Create; }
    TString GetClassName() const override { return "CMemoryGame"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // Reads "unlockAnim".
    void InitGame(TWindowStyle& style) override;
    // Builds the scene and takes the keyholes beside the game window.
    void PostInit(TWindowStyle& style) override;
    // The highlight and the unlock animations under the scene.
    void Draw() override;
    bool OnMouseMove(const TPoint& point) override;
    int GetScore() override;
    TString DescribeState() const override;

    // Null before the scene is built.
    const CKeysRules* GetRules() const { return mRules.get(); }
    // The scene object of a key, in the rules' order.
    CPickableObject* GetKey(int index) const { return mKeys[size_t(index)]; }
    const TSprite& GetHighlight() const { return *mHighlight; }
    // The unlock animations playing.
    size_t GetUnlockCount() const;

protected:
    // The keys keep their places and the unlocked ones stay hidden through
    // a display change; their pictures are drawn again.
    void OnTexturesLost() override { RecoverTexturesWith(&CPickableScene::RefillTextures); }
    void OnObjectPicked(CPickableObject& object, int x, int y) override;
    void OnObjectReleased(CPickableObject& object, int x, int y) override;

private:
    // The sprites take the keys' positions and visibility from the rules.
    void PlaceKeys();
    void PlayUnlock(int keyNumber, const TPoint& at);

    std::shared_ptr<TSprite> mHighlight;
    TString mUnlockAnim;
    std::shared_ptr<TSprite> mAnimationRoot;
    std::unique_ptr<CKeysRules> mRules;
    std::vector<CPickableObject*> mKeys;
};
