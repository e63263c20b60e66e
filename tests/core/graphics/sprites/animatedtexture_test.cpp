// Animation descriptions (XML and ".anm"), the animated texture made from
// them, its frame-aware drawing, and its place in the asset tables.

#include "core/graphics/sprites/animatedtexture.h"

#include "core/graphics/display/drawspec.h"
#include "core/graphics/sprites/animxmlreader.h"
#include "core/graphics/sprites/anmreader.h"
#include "core/platform/assetmap.h"

#include "spritetestsupport.h"

#include <cstring>

namespace {

using hmtest::QuadExtent;

// Writes the binary format field by field.
class TAnmWriter {
public:
    // Writes exactly four raw bytes, with no length prefix. The at() helper in
    // DamagedAnmIsRejectedWhole finds tags the same way.
    TAnmWriter& Tag(const char* tag)
    {
        mBytes.insert(mBytes.end(), tag, tag + 4);
        return *this;
    }
    // Little-endian: byte i holds bits 8i to 8i + 7, so 258 is written as 02 01 00 00. Going
    // through uint32_t keeps the shifts well defined for negative values.
    TAnmWriter& Int(int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            mBytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
        return *this;
    }
    // Copies the float's bit pattern and writes it as an Int, in the same byte order.
    TAnmWriter& Float(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return Int(int32_t(bits));
    }
    // A length Int, then the raw bytes with no terminator. "walk" takes 4 + 4 = 8 bytes.
    TAnmWriter& String(const std::string& text)
    {
        Int(int32_t(text.size()));
        mBytes.insert(mBytes.end(), text.begin(), text.end());
        return *this;
    }
    const hmtest::TBytes& Bytes() const { return mBytes; }

private:
    hmtest::TBytes mBytes;
};

// The fields WriteAnm writes for each frame. anchors is a count: each anchor is generated, not
// given.
struct TAnmFrame {
    int regX, regY, x, y, w, h;
    float alpha;
    std::string name;
    int anchors;
};

// A description of `frames`, with a script when `script` is not null.
TAnmWriter WriteAnm(int version, const std::vector<TAnmFrame>& frames, const char* script)
{
    TAnmWriter out;
    // A header tag, an int 0, the version, then the name and the source. The tests read these back
    // as mName "walk" and mSource "walk.psd".
    out.Tag("ANIM").Int(0).Int(version).String("walk").String("walk.psd");
    // The image block: registration (3, 4), then width 64 and height 32.
    out.Tag("IMGN").Int(3).Int(4).Int(64).Int(32);
    // Version 1 has four floats before the names, and the reader skips them.
    if (version == 1)
        out.Float(9).Float(9).Float(9).Float(9);
    out.String("walk.png").String("walk_mask.png");
    out.Tag("FRMS").Int(int32_t(frames.size()));
    for (const TAnmFrame& f : frames) {
        out.Int(f.regX).Int(f.regY).Int(f.x).Int(f.y).Int(f.w).Int(f.h);
        // Alpha is written only from version 2 on. Version 1 frames read back with alpha 1.
        if (version > 1)
            out.Float(f.alpha);
        // Every frame gets the same transform: identity with an x shift of 10.
        for (float v : {1.0f, 0.0f, 0.0f, 1.0f, 10.0f, 0.0f})
            out.Float(v);
        out.String(f.name).Int(f.anchors);
        for (int i = 0; i < f.anchors; ++i)
            out.Int(i).Int(2 * i).String("hand");
    }
    // Without "SCRP" the reader makes the default script.
    if (script)
        out.Tag("SCRP").String(script);
    return out;
}

class AnimationFiles : public testing::Test {
protected:
    TAnimSequence ReadXml(const std::string& text)
    {
        mFiles.PutText("anim/test.xml", text);
        TAnimSequence sequence;
        // The file name is set before reading because the log lines name the animation by it.
        sequence.mFileName = "anim/test";
        // Success is kept apart from the result, because the sequence comes back even when reading
        // fails, partly filled.
        mRead = ReadAnimationXml("anim/test.xml", sequence);
        return sequence;
    }
    TAnimSequence ParseAnm(const hmtest::TBytes& bytes)
    {
        TAnimSequence sequence;
        sequence.mFileName = "anim/test";
        mRead = ParseAnimationAnm(bytes.data(), bytes.size(), sequence);
        return sequence;
    }

    hmtest::TSpriteFiles mFiles;
    bool mRead = false;
};

TEST_F(AnimationFiles, XmlFramesInheritRegistrationAndTransform)
{
    const TAnimSequence s = ReadXml(R"(<sequence name="door" source="door.psd">
  <img name="door.png" mask="door_mask.png" regx="9" regy="9" w="64" h="32"/>
  <framelist>
    <frame name="a" x="0" y="0" w="16" h="20"/>
    <note/>
    <frame name="b" x="16" y="0" w="16" h="20" regx="5" regy="7" xform="1 0 0 1 10 0" alpha="0.5">
      <anchor name="knob" x="3" y="4"/>
      <anchor name="hinge" x="-1" y="2"/>
    </frame>
    <frame name="c" x="32" y="0" w="24" h="30"/>
    <frame name="d" x="0" y="20" w="8" h="8" xform="2 0.5"/>
  </framelist>
</sequence>)");
    ASSERT_TRUE(mRead);
    EXPECT_EQ(s.mName, TString("door"));
    EXPECT_EQ(s.mSource, TString("door.psd"));
    EXPECT_EQ(s.mImageName, TString("door.png"));
    EXPECT_EQ(s.mMaskName, TString("door_mask.png"));
    EXPECT_EQ(s.mImageRegX, 9);
    EXPECT_EQ(s.mImageWidth, 64);
    // Five children but four frames: the note element is skipped.
    ASSERT_EQ(s.GetFrameCount(), 4);
    // Both largest values come from frame "c", which is 24 x 30.
    EXPECT_EQ(s.mLargestWidth, 24);
    EXPECT_EQ(s.mLargestHeight, 30);

    // kNoTransform in the first slot marks a frame without its own transform.
    const std::array<float, 6> none{TAnimFrame::kNoTransform, 0, 0, 0, 0, 0};
    const std::array<float, 6> moved{1, 0, 0, 1, 10, 0};
    struct Want {
        const char* name;
        int regX, regY;
        std::array<float, 6> transform;
        float alpha;
        size_t anchors;
    };
    // The first frame takes (0, 0), not the image's registration; later
    // frames repeat the one before; a short "xform" leaves the rest at 0.
    const Want want[] = {
        {"a", 0, 0, none, 1.0f, 0},
        {"b", 5, 7, moved, 0.5f, 2},
        {"c", 5, 7, moved, 1.0f, 0},
        {"d", 5, 7, {2, 0.5f, 0, 0, 0, 0}, 1.0f, 0},
    };
    for (size_t i = 0; i < std::size(want); ++i) {
        const TAnimFrame& f = s.mFrames[i];
        EXPECT_EQ(f.mName, TString(want[i].name));
        EXPECT_EQ(f.mRegX, want[i].regX) << i;
        EXPECT_EQ(f.mRegY, want[i].regY) << i;
        EXPECT_EQ(f.mTransform, want[i].transform) << i;
        EXPECT_FLOAT_EQ(f.mAlpha, want[i].alpha);
        EXPECT_EQ(f.mAnchors.size(), want[i].anchors);
    }
    EXPECT_EQ(s.mFrames[1].mAnchors[1].mName, TString("hinge"));
    EXPECT_EQ(s.mFrames[1].mAnchors[1].mX, -1);
    EXPECT_EQ(s.mFrames[2].mX, 32);
    // No script element: the default script, one frame number each.
    EXPECT_EQ(s.mScript, TString("function DoAnim()\n    delay(60);\n    frames{1,2,3,4};\nend\n"));
}

TEST_F(AnimationFiles, XmlScriptFromTheAttributeElseTheElementText)
{
    const char* frame = R"(<img name="s.png"/><framelist><frame w="1" h="1"/></framelist>)";
    struct Case {
        const char* script;
        const char* want;
    };
    // The attribute wins over the element text. An empty attribute falls back to the text. An
    // empty element gives an empty script rather than the default one.
    const Case cases[] = {
        {R"(<script luascript="function DoAnim() end">ignored</script>)", "function DoAnim() end"},
        {R"(<script luascript="">function DoAnim() delay(5) end</script>)", "function DoAnim() delay(5) end"},
        {"<script/>", ""},
    };
    for (const Case& c : cases) {
        const TAnimSequence s = ReadXml(std::string("<sequence>") + frame + c.script + "</sequence>");
        EXPECT_TRUE(mRead);
        EXPECT_EQ(s.mScript, TString(c.want)) << c.script;
    }
}

TEST_F(AnimationFiles, MalformedXmlFailsWithItsLogLine)
{
    struct Case {
        const char* text;
        const char* log;
    };
    // Each case lacks the first required piece in the order the reader checks them, and is logged
    // with its own line.
    const Case cases[] = {
        {"<animation/>", "Animation anim/test does not contain a sequence node"},
        {R"(<sequence><framelist><frame w="1"/></framelist></sequence>)",
         "Animation anim/test does not contain an img node"},
        {R"(<sequence><img name="a.png"/></sequence>)",
         "Animation anim/test does not contain a framelist node"},
        {R"(<sequence><img name="a.png"/><framelist><note/></framelist></sequence>)",
         "Animation anim/test does not contain any frames!"},
    };
    for (const Case& c : cases) {
        mFiles.ClearLog();
        const TAnimSequence s = ReadXml(c.text);
        EXPECT_FALSE(mRead) << c.text;
        EXPECT_TRUE(mFiles.Logged(c.log)) << c.log;
    }
    // Reading went on past the missing image: the frame is there.
    const TAnimSequence s = ReadXml(R"(<sequence><framelist><frame w="3"/></framelist></sequence>)");
    // One frame is read even though the reader reports the missing image.
    EXPECT_EQ(s.GetFrameCount(), 1);
}

TEST_F(AnimationFiles, AnmVersionsScriptAndDefaultScript)
{
    const std::vector<TAnmFrame> frames = {{1, 2, 0, 0, 16, 20, 0.25f, "first", 2},
                                           {3, 4, 16, 0, 24, 10, 0.75f, "second", 0}};
    // Both versions must read the same, except for the frame alpha.
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        const TAnimSequence s = ParseAnm(WriteAnm(version, frames, "function DoAnim() end").Bytes());
        ASSERT_TRUE(mRead);
        EXPECT_EQ(s.mName, TString("walk"));
        EXPECT_EQ(s.mSource, TString("walk.psd"));
        EXPECT_EQ(s.mImageRegX, 3);
        EXPECT_EQ(s.mImageHeight, 32);
        EXPECT_EQ(s.mImageName, TString("walk.png")) << "version 1 skips four floats first";
        EXPECT_EQ(s.mMaskName, TString("walk_mask.png"));
        ASSERT_EQ(s.GetFrameCount(), 2);
        const TAnimFrame& f = s.mFrames[0];
        EXPECT_EQ(f.mRegX, 1);
        EXPECT_EQ(f.mRegY, 2);
        EXPECT_EQ(f.mW, 16);
        EXPECT_FLOAT_EQ(f.mAlpha, version == 1 ? 1.0f : 0.25f);
        EXPECT_EQ(f.mTransform, (std::array<float, 6>{1, 0, 0, 1, 10, 0}));
        EXPECT_EQ(f.mName, TString("first"));
        ASSERT_EQ(f.mAnchors.size(), 2u);
        EXPECT_EQ(f.mAnchors[1].mY, 2);
        EXPECT_EQ(f.mAnchors[1].mName, TString("hand"));
        // Width 24 comes from the second frame and height 20 from the first, so each largest value
        // is tracked on its own.
        EXPECT_EQ(s.mLargestWidth, 24);
        EXPECT_EQ(s.mLargestHeight, 20);
        EXPECT_EQ(s.mScript, TString("function DoAnim() end"));
    }
    // Without "SCRP" the default script; without frames it has no frames line.
    EXPECT_EQ(ParseAnm(WriteAnm(2, frames, nullptr).Bytes()).mScript,
              TString("function DoAnim()\n    delay(60);\n    frames{1,2};\nend\n"));
    EXPECT_TRUE(mRead);
    // With no frames and an unknown tag trailing, the file still reads. The default script then
    // has no frames line.
    TAnmWriter trailing = WriteAnm(2, {}, nullptr);
    trailing.Tag("JUNK");
    EXPECT_EQ(ParseAnm(trailing.Bytes()).mScript, TString("function DoAnim()\n    delay(60);\nend\n"));
    EXPECT_TRUE(mRead);
}

TEST_F(AnimationFiles, DamagedAnmIsRejectedWhole)
{
    const std::vector<TAnmFrame> one = {{0, 0, 0, 0, 4, 4, 1, "f", 1}};
    const hmtest::TBytes good = WriteAnm(2, one, "x = 1").Bytes();
    // Byte offsets in `good`: the frame count follows "FRMS".
    const auto at = [&](const char* tag) {
        return size_t(std::search(good.begin(), good.end(), tag, tag + 4) - good.begin()) + 4;
    };
    const size_t frameCount = at("FRMS");
    // Past the frame count (4): six ints (24), the alpha (4), six transform floats (24), then the
    // name's length (4) and "f" (1). This lands on the anchor count.
    const size_t anchorCount = frameCount + 4 + 6 * 4 + 4 + 6 * 4 + 4 + 1;
    const size_t scriptLength = at("SCRP");
    struct Case {
        const char* what;
        size_t offset;
        int32_t value; // written over the int at `offset`
        size_t keep;   // bytes kept (0: all)
    };
    // "x = 1" is 5 bytes, so a length of 6 reaches one byte past the end. Adding 8 to the ANIM
    // offset skips the int 0 and the version to reach the name's length. Keeping frameCount + 20
    // bytes leaves the count and 16 bytes of the frame.
    const Case cases[] = {
        {"wrong first tag", 0, 0x58494e41, 0},
        {"frame count beyond the file", frameCount, 0x7fffffff, 0},
        {"a name longer than the file", at("ANIM") + 8, 1 << 30, 0},
        {"anchor count beyond the file", anchorCount, 100000, 0},
        {"script beyond the file", scriptLength, 6, 0},
        {"cut inside a frame", 0, 0, frameCount + 20},
        {"cut inside the header", 0, 0, 10},
    };
    for (const Case& c : cases) {
        hmtest::TBytes bytes = good;
        // An offset and a value both of 0 mark a case that only truncates.
        if (c.offset || c.value)
            for (int i = 0; i < 4; ++i)
                bytes[c.offset + size_t(i)] = uint8_t(uint32_t(c.value) >> (8 * i));
        if (c.keep)
            bytes.resize(c.keep);
        mFiles.ClearLog();
        const TAnimSequence s = ParseAnm(bytes);
        EXPECT_FALSE(mRead) << c.what;
        // No frames are kept, even when some were read before the damage.
        EXPECT_EQ(s.GetFrameCount(), 0) << c.what;
        EXPECT_TRUE(mFiles.Logged("Animation anim/test is not a valid .anm file")) << c.what;
    }
    EXPECT_EQ(ParseAnm(good).GetFrameCount(), 1);
    EXPECT_TRUE(mRead) << "the untouched file reads";
}

// Animated textures over a recording device: a 64 x 32 sheet, its frames
// told apart by their source rectangles.
class AnimatedTextures : public testing::Test {
protected:
    void SetUp() override
    {
        // The sheet's two halves, x below 32 and from 32 on, get different pixel values.
        mFiles.PutSheet("anim/sheet.png", 64, 32,
                        [](int x, int) { return x < 32 ? 0xFFFF0000u : 0x80FFFFFFu; });
        // Frame 0 has registration (10, 5). Frame 1 sets registration 0 and alpha 0.5. Frame 2 has
        // width 0. Frame 3 is shifted 7 in x by its xform.
        mFiles.PutText("anim/door.xml", R"(<sequence name="door"><img name="sheet.png"/><framelist>
  <frame x="0" y="0" w="40" h="20" regx="10" regy="5"/>
  <frame x="40" y="0" w="20" h="30" regx="0" regy="0" alpha="0.5"/>
  <frame x="0" y="20" w="0" h="10"/>
  <frame x="0" y="0" w="10" h="10" xform="1 0 0 1 7 0"/>
</framelist></sequence>)");
    }
    // Get by the bare name. Textures are shared per key, so every call in one test returns the
    // same texture.
    std::shared_ptr<TAnimatedTexture> Door() { return TAnimatedTexture::Get("anim/door"); }
    // Draws the texture at (100, 100) with `flags`; the recorded quad.
    hmtest::TFakeTextureDevice::TDraw DrawAt(TAnimatedTexture& texture, int flags, size_t expected = 1)
    {
        mDevice.mDraws.clear();
        const TVec2 at(100, 100);
        TDrawSpec spec(&at, 1.0f, 1.0f, flags);
        if (flags & TDrawSpec::kAnchorValid)
            spec.mAnchor = TVec2(1, 2);
        // Wider than any frame, so the tests can check that the crop is held to the frame.
        if (flags & TDrawSpec::kSourceRectValid)
            spec.mSourceRect = TRect(5, 5, 100, 8);
        texture.Draw(spec);
        EXPECT_EQ(mDevice.mDraws.size(), expected);
        // The first recorded draw, or an empty one when no draw was expected.
        return mDevice.mDraws.empty() ? hmtest::TFakeTextureDevice::TDraw{} : mDevice.mDraws[0];
    }
    // The sheet rectangle the quad's texture coordinates cover (fractions of
    // a power-of-two surface: exact).
    static TRect Source(const hmtest::TFakeTextureDevice::TDraw& draw)
    {
        const TTextureData* data = draw.texture->GetTextureData();
        // Texture coordinates times the surface size give sheet pixels.
        return QuadExtent(draw, &TTexturedVertex::u, &TTexturedVertex::v, float(data->GetSurfaceWidth()),
                          float(data->GetSurfaceHeight()));
    }

    hmtest::TSpriteFiles mFiles;
    hmtest::TFakeTextureDevice mDevice;
};

TEST_F(AnimatedTextures, DrawsTheCurrentFramePlacedByItsRegistration)
{
    auto door = Door();
    ASSERT_TRUE(door);
    EXPECT_EQ(door->GetFrameCount(), 4);
    EXPECT_EQ(door->GetFolder(), TString("anim/"));
    EXPECT_EQ(door->GetCurrentFrame(), 0);

    struct Case {
        const char* what;
        int frame;
        int flags;
        TRect quad;
        TRect source;
        int alpha; // of the quad's vertex colour
    };
    // Frame 0 is 40 x 20 with registration (10, 5) at (100, 100), so it covers 90..130 and
    // 95..115. The hotspot (1, 2) replaces the registration, giving 99 and 98. The crop keeps
    // source 5..40 by 5..8, a 35 x 3 quad placed at 90 and 95. Alpha 0.5 gives 0.5 * 255 = 127.5,
    // and 127 is expected. The shift of 7 moves frame 3 to 107..117.
    const Case cases[] = {
        {"registration on the position", 0, 0, {90, 95, 130, 115}, {0, 0, 40, 20}, 255},
        {"mirrored: registration x becomes 40 - 10",
         0,
         TDrawSpec::kFlipHorizontal,
         {70, 95, 110, 115},
         {0, 0, 40, 20},
         255},
        {"mirrored vertically: 20 - 5", 0, TDrawSpec::kFlipVertical, {90, 85, 130, 105}, {0, 0, 40, 20}, 255},
        {"the caller's hotspot stays", 0, TDrawSpec::kAnchorValid, {99, 98, 139, 118}, {0, 0, 40, 20}, 255},
        {"a source rectangle crops inside the frame",
         0,
         TDrawSpec::kSourceRectValid,
         {90, 95, 125, 98},
         {5, 5, 40, 8},
         255},
        {"the frame's alpha", 1, 0, {100, 100, 120, 130}, {40, 0, 60, 30}, 127},
        {"the frame's transform moves it in frame space", 3, 0, {107, 100, 117, 110}, {0, 0, 10, 10}, 255},
    };
    for (const Case& c : cases) {
        door->SetCurrentFrame(c.frame);
        const auto draw = DrawAt(*door, c.flags);
        EXPECT_EQ(QuadExtent(draw), c.quad) << c.what;
        EXPECT_EQ(Source(draw), c.source) << c.what;
        // The top byte of the vertex colour, compared with the expected alpha.
        EXPECT_EQ(int(draw.vertices[0].diffuse >> 24), c.alpha) << c.what;
    }
    door->SetCurrentFrame(0);
    // The size of the current frame, 40 x 20.
    EXPECT_EQ(door->GetWidth(), 40);
    EXPECT_EQ(door->GetHeight(), 20);
    // A frame of width 0 and frame -1 draw nothing; -1 has no size.
    door->SetCurrentFrame(2);
    DrawAt(*door, 0, 0);
    door->SetCurrentFrame(-1);
    DrawAt(*door, 0, 0);
    EXPECT_EQ(door->GetWidth(), 0);
    EXPECT_EQ(door->GetHeight(), 0);
    // Out of range is ignored.
    for (int ignored : {-2, 4, 100}) {
        door->SetCurrentFrame(ignored);
        // Out-of-range values are ignored, so the frame stays at -1 from before.
        EXPECT_EQ(door->GetCurrentFrame(), -1);
    }
}

TEST_F(AnimatedTextures, FrameQueriesAnswerEmptyValuesForInvalidIndexes)
{
    auto door = Door();
    ASSERT_TRUE(door);
    EXPECT_EQ(door->GetFrameRect(1), TRect(40, 0, 60, 30));
    EXPECT_EQ(door->GetRegistration(0).x, 10);
    EXPECT_EQ(door->GetRegistration(0).y, 5);
    // 1 << 30 is far past the four frames.
    for (int index : {-1, 4, 1 << 30}) {
        EXPECT_EQ(door->GetFrameRect(index), TRect(0, 0, 0, 0));
        EXPECT_EQ(door->GetRegistration(index).x, 0);
        EXPECT_EQ(door->GetRegistration(index).y, 0);
    }
}

// Frame values at the ends of int, in either format, are clamped when they
// are read: the frame rectangle, mirrored hotspots and cropping stay in
// range, and so do the anchors.
TEST_F(AnimatedTextures, HostileFrameValuesAreClampedOnReading)
{
    constexpr int kMax = 2147483647, kMin = -2147483647 - 1, kLimit = kAnimFrameLimit;
    // x and w are clamped to kLimit, so the right edge is 2 * kLimit. y and h are clamped to
    // -kLimit and kLimit, so the bottom is -kLimit + kLimit = 0. The second frame has only x and w
    // at the minimum, which gives -kLimit and -2 * kLimit.
    mFiles.PutText("anim/huge.xml", R"(<sequence><img name="sheet.png"/><framelist>
  <frame x="2147483647" y="-2147483648" w="2147483647" h="2147483647" regx="-2147483648" regy="2147483647">
    <anchor name="a" x="-2147483648" y="2147483647"/>
  </frame>
  <frame x="-2147483648" w="-2147483648"/>
</framelist></sequence>)");
    mFiles.Put("anim/huge.anm",
               WriteAnm(2, {{kMin, kMax, kMax, kMin, kMax, kMax, 1, "f", 0}, {0, 0, kMin, 0, kMin, 0, 1, "g", 0}},
                        nullptr)
                   .Bytes());
    // WriteAnm names these sheets, and they are placed in "anim/", beside the animation.
    for (const char* sheet : {"anim/walk.png", "anim/walk_mask.png"})
        mFiles.PutSheet(sheet, 8, 8, [](int, int) { return 0xFF00FF00u; });
    for (const char* name : {"anim/huge.xml", "anim/huge.anm"}) {
        SCOPED_TRACE(name);
        auto texture = TAnimatedTexture::Get(name);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->GetFrameRect(0), TRect(kLimit, -kLimit, 2 * kLimit, 0));
        EXPECT_EQ(texture->GetFrameRect(1), TRect(-kLimit, 0, -2 * kLimit, 0));
        EXPECT_EQ(texture->GetRegistration(0).x, -kLimit);
        EXPECT_EQ(texture->GetRegistration(0).y, kLimit);
        EXPECT_EQ(texture->GetSequence().mLargestWidth, kLimit);
        // These draws expect nothing of their own; they run the mirrored and the cropped paths on
        // the clamped frames.
        for (int frame : {0, 1}) {
            texture->SetCurrentFrame(frame);
            for (int flags : {int(TDrawSpec::kFlipHorizontal | TDrawSpec::kFlipVertical),
                              int(TDrawSpec::kSourceRectValid)}) {
                const TVec2 at(100, 100);
                TDrawSpec spec(&at, 1.0f, 1.0f, flags);
                spec.mSourceRect = TRect(5, 5, 100, 8);
                texture->Draw(spec);
            }
        }
    }
    // Taken from the XML file only, because the .anm frames here have no anchors.
    const std::vector<TAnimAnchor>& anchors =
        TAnimatedTexture::Get("anim/huge.xml")->GetSequence().mFrames[0].mAnchors;
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_EQ(anchors[0].mX, -kLimit);
    EXPECT_EQ(anchors[0].mY, kLimit);
}

TEST_F(AnimatedTextures, NamesResolveSharedUnderTheirKey)
{
    const char* plain =
        R"(<sequence><img name="sheet.png"/><framelist><frame w="1"/></framelist></sequence>)";
    mFiles.PutText("anim/plain", plain);
    mFiles.Put("anim/bin.anm", WriteAnm(2, {{0, 0, 0, 0, 4, 4, 1, "f", 0}}, nullptr).Bytes());
    for (const char* sheet : {"other.png", "walk.png", "walk_mask.png"})
        mFiles.PutSheet(sheet, 8, 8, [](int, int) { return 0xFF00FF00u; });

    auto door = Door();
    ASSERT_TRUE(door);
    EXPECT_EQ(TAnimatedTexture::Get("anim/door"), door) << "one texture per key";
    // The key is the name, the image override and the mask override, separated by colons.
    EXPECT_EQ(TAnimatedTexture::MakeKey("anim/door", "", ""), TString("anim/door::"));
    // The registry holds the texture under that key.
    EXPECT_EQ(ToAnimatedTexture(mFiles.mRegistry.Find("anim/door::")), door);
    EXPECT_EQ(TAnimatedTexture::Get("anim/door.xml")->GetFrameCount(), 4) << "the name as given";
    // "anim/plain" exists as given but names neither format.
    mFiles.ClearLog();
    EXPECT_FALSE(TAnimatedTexture::Get("anim/plain"));
    EXPECT_TRUE(mFiles.Logged("anim/plain is neither an .xml nor an .anm animation"));
    auto binary = TAnimatedTexture::Get("anim/bin");
    ASSERT_TRUE(binary) << "name + \".anm\", its sheet under its own name";
    EXPECT_EQ(binary->GetFrameCount(), 1);
    EXPECT_FALSE(TAnimatedTexture::Get("anim/missing"));

    // An image override replaces the sheet; the key tells it apart.
    auto overridden = TAnimatedTexture::Get("anim/door", "other.png", "");
    ASSERT_TRUE(overridden);
    EXPECT_NE(overridden, door);
    EXPECT_EQ(overridden->GetSequence().mImageName, TString("other.png"));
    EXPECT_TRUE(ToAnimatedTexture(mFiles.mRegistry.Find("anim/door:other.png:")));
    // Width 8 comes from the override sheet, not from the 64-wide door sheet.
    EXPECT_EQ(overridden->GetTextureData()->GetWidth(), 8);

    // A sheet that loads nowhere fails the texture.
    mFiles.PutText("anim/lost.xml",
                   R"(<sequence><img name="gone.png"/><framelist><frame w="1"/></framelist></sequence>)");
    EXPECT_FALSE(TAnimatedTexture::Get("anim/lost"));
    EXPECT_TRUE(mFiles.Logged("sheet gone.png of animation anim/lost does not load"));
}

TEST_F(AnimatedTextures, AssetTablesPreferTheAnimationOverAPicture)
{
    RegisterAnimationAssetLoaders();
    // A picture with the same base name as the door animation.
    mFiles.PutSheet("anim/door.png", 4, 4, [](int, int) { return 0xFFFFFFFFu; });
    TAssetMap map(&mFiles.mRegistry);
    // Added in the backslash form; GetAnimatedTexture finds it under the forward-slash name.
    map.AddAsset("anim\\door");
    auto animated = GetAnimatedTexture(map, "anim/door");
    ASSERT_TRUE(animated);
    // Four frames: the lookup answered with the animation, not the 4 x 4 picture.
    EXPECT_EQ(animated->GetFrameCount(), 4);
    EXPECT_FALSE(GetAnimatedTexture(map, "anim/window"));
    EXPECT_TRUE(mFiles.Logged("Animated texture asset not found: anim/window (auto load set to false)"));
    mFiles.PutText("anim/window.xml",
                   R"(<sequence><img name="sheet.png"/><framelist><frame w="8" h="8"/></framelist></sequence>)");
    map.SetAutoLoad(true);
    EXPECT_TRUE(GetAnimatedTexture(map, "anim/window")) << "loaded on demand";
    // The same asset also answers when asked for as a plain texture.
    EXPECT_TRUE(ToTexture(map.GetTyped("anim/door", TTexture::GetClassId(), nullptr))) << "a texture too";
    // Replaces the loaders this test registered with empty ones before it ends.
    for (const char* extension : {"xml", "anm"})
        RegisterAssetLoader(extension, TAssetLoader());
}

} // namespace
