// What the renderer is given: image quads with their sprite's texture coordinates and colour,
// glyph quads for labels, in drawing order, with the atlas pages to upload.

#include "UiFixtures.h"

#include <algorithm>

using namespace fs;
using namespace fs::test;

namespace {

// Checks the list of quads the UI hands to the renderer after a frame. The fixture provides a
// canvas and a sprite cut from a 64 x 32 texture; a test adds images or labels, steps a frame and
// compares rectangles, texture coordinates, colours, clips and order. Changes to a component show
// in the list after the next step. Rectangles are in screen pixels with y growing downwards,
// whereas positions given to objects have y growing upwards.
class DrawList : public UiScene
{
protected:
    void SetUp() override
    {
        canvas = MakeCanvas();
        texture = std::make_shared<Texture>();
        texture->width = 64;
        texture->height = 32;
        sprite = std::make_shared<Sprite>();
        sprite->texture = texture;
        sprite->rect = Vec4(16, 8, 32, 16); // x, y from the top-left, width, height
    }

    // Returns copies in drawing order, so a test can keep them while later frames change the draw
    // list.
    std::vector<UiQuad> Quads(UiTextureKind kind) const
    {
        std::vector<UiQuad> out;
        for (const UiQuad& q : ui->DrawList())
            if (q.kind == kind)
                out.push_back(q);
        return out;
    }

    /// A label filling a 600 x 200 rectangle in the middle of the screen.
    fs::Text* MakeLabel(const std::string& text, TextAnchor alignment = TextAnchor::UpperLeft)
    {
        GameObject* o = MakeRect(canvas, "Label", At({0, 0}, {600, 200}));
        auto* t = o->AddComponent<fs::Text>();
        t->text = text;
        t->alignment = alignment;
        return t;
    }

    GameObject* canvas = nullptr;
    std::shared_ptr<Texture> texture;
    std::shared_ptr<Sprite> sprite;
};

TEST_F(DrawList, AnImageIsAQuadWithItsSpritesTextureCoordinatesAndColour)
{
    // Anchored to the top-left corner. The offset of -20 points down from it, which gives y = 20
    // in the draw list.
    GameObject* o = MakeRect(canvas, "Face", {{0, 1}, {0, 1}, {0, 1}, {10, -20}, {64, 32}});
    auto* image = o->AddComponent<Image>();
    image->sprite = sprite;
    image->color = Color{1, 0.5f, 0.25f, 0.8f};
    Step();
    ASSERT_EQ(ui->DrawList().size(), 1u);
    const UiQuad& q = ui->DrawList()[0];
    EXPECT_EQ(q.kind, UiTextureKind::Texture);
    EXPECT_EQ(q.texture, texture);
    EXPECT_EQ(q.rect, (UiRect{10, 20, 64, 32}));
    // The sprite's edges divided by the texture size: 16 / 64, 8 / 32, 48 / 64 and 24 / 32.
    EXPECT_EQ(q.uv, Vec4(0.25f, 0.25f, 0.75f, 0.75f));
    EXPECT_EQ(q.color, (Color{1, 0.5f, 0.25f, 0.8f}));
    EXPECT_FALSE(q.clip);
}

TEST_F(DrawList, ImagesWithoutAPictureArePlainAndInvisibleOnesAreLeftOut)
{
    GameObject* plain = MakeRect(canvas, "Plain", At({0, 0}, {10, 10}));
    plain->AddComponent<Image>()->color = Color::Red();
    // The anchors run from 0 to 1 on both axes, so with no extra size it covers the whole canvas.
    GameObject* flash = MakeRect(canvas, "Flash", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    auto* overlay = flash->AddComponent<Image>();
    overlay->sprite = sprite;
    overlay->color = Color{1, 0, 0, 0}; // a faded-out flash
    Step();
    ASSERT_EQ(ui->DrawList().size(), 1u);
    EXPECT_EQ(ui->DrawList()[0].kind, UiTextureKind::None);
    EXPECT_EQ(ui->DrawList()[0].color, Color::Red());

    // A transparent image is skipped for that frame alone; raising its alpha brings its quad back.
    overlay->color.a = 0.5f; // flashing again
    Step();
    EXPECT_EQ(ui->DrawList().size(), 2u);
}

TEST_F(DrawList, PreserveAspectFitsThePictureInsideItsRectangle)
{
    GameObject* o = MakeRect(canvas, "Poster", At({0, 0}, {400, 400}));
    auto* image = o->AddComponent<Image>();
    image->sprite = sprite; // 32 x 16: twice as wide as high
    image->fit = ImageFit::PreserveAspect;
    Step();
    ASSERT_EQ(ui->DrawList().size(), 1u);
    // The 400 x 400 box starts at (440, 160). At full width the picture is 200 high, and centring
    // it adds (400 - 200) / 2 = 100, so y is 260.
    EXPECT_EQ(ui->DrawList()[0].rect, (UiRect{440, 260, 400, 200}));

    o->GetComponent<RectTransform>()->sizeDelta = Vec2(400, 100); // now too wide: narrowed
    Step();
    // Now the height is the limit: 100 high makes 200 wide, centred in the 400-pixel box at 440 +
    // 100 = 540.
    EXPECT_EQ(ui->DrawList()[0].rect, (UiRect{540, 310, 200, 100}));
}

TEST_F(DrawList, QuadsComeInSortOrderThenParentsBeforeChildren)
{
    GameObject* hud = canvas;
    GameObject* menu = MakeCanvas("Menu", 2);
    GameObject* back = MakeCanvas("Back", -1);
    // The red value serves as a label that survives into the quads, so the order can be read back
    // from the draw list.
    auto tag = [&](GameObject* parent, const char* name, float red) {
        GameObject* o = MakeRect(parent, name, At({0, 0}, {10, 10}));
        o->AddComponent<Image>()->color = Color{red, 0, 0, 1};
        return o;
    };
    GameObject* panel = tag(hud, "Panel", 0.1f);
    tag(panel, "PanelChild", 0.2f);
    tag(hud, "Second", 0.3f);
    tag(menu, "MenuItem", 0.5f);
    tag(back, "Backdrop", 0.05f);
    Step();
    std::vector<float> order;
    for (const UiQuad& q : ui->DrawList())
        order.push_back(q.color.r);
    // The backdrop was made last but has the lowest sort order, so it comes first. PanelChild
    // comes before Second, because a whole subtree is drawn before the next sibling.
    EXPECT_EQ(order, (std::vector<float>{0.05f, 0.1f, 0.2f, 0.3f, 0.5f}));
}

TEST_F(DrawList, ARectClipCutsItsChildren)
{
    GameObject* list = MakeRect(canvas, "List", At({0, 0}, {200, 100}));
    list->AddComponent<RectClip>();
    // Its centre is at y = 320, so it covers 290 to 350 and starts 20 pixels above the list's top
    // edge at 310.
    GameObject* row = MakeRect(list, "Row", At({0, 40}, {200, 60})); // sticks out at the top
    row->AddComponent<Image>();
    GameObject* gone = MakeRect(list, "Gone", At({0, 400}, {200, 60})); // wholly outside
    gone->AddComponent<Image>();
    Step();
    // The list itself has no image and the far row is dropped, which leaves the row that is partly
    // visible.
    ASSERT_EQ(ui->DrawList().size(), 1u);
    ASSERT_TRUE(ui->DrawList()[0].clip);
    // The quad carries the list's rectangle as its clip, so the cutting is left to whoever draws
    // it.
    EXPECT_EQ(*ui->DrawList()[0].clip, (UiRect{540, 310, 200, 100}));
}

TEST_F(DrawList, ALabelIsGlyphQuadsOnTheAtlas)
{
    MakeLabel("Health 100");
    Step();
    std::vector<UiQuad> glyphs = Quads(UiTextureKind::GlyphAtlas);
    ASSERT_EQ(glyphs.size(), 9u); // the space has no pixels
    ASSERT_GE(ui->GlyphAtlasPageCount(), 1);
    for (const UiQuad& g : glyphs) {
        EXPECT_GE(g.atlasPage, 0);
        EXPECT_LT(g.atlasPage, ui->GlyphAtlasPageCount());
        EXPECT_GT(g.uv.z, g.uv.x);
        EXPECT_GT(g.uv.w, g.uv.y);
        EXPECT_EQ(g.color, Color::White());
    }
    // The renderer uploads the atlas page once, then only what changes.
    GlyphAtlasPage page = ui->GlyphAtlasPageView(glyphs[0].atlasPage);
    EXPECT_NE(page.pixels, nullptr);
    EXPECT_GT(page.width, 0);
    // Taking the changed area also resets it, which is why the same call gives nothing after a
    // frame without new glyphs.
    EXPECT_TRUE(ui->TakeGlyphAtlasDirtyRect(glyphs[0].atlasPage));
    Step();
    EXPECT_FALSE(ui->TakeGlyphAtlasDirtyRect(glyphs[0].atlasPage)) << "the same text adds no glyphs";
    // A page number that does not exist gives an empty view.
    EXPECT_EQ(ui->GlyphAtlasPageView(99).pixels, nullptr);
}

TEST_F(DrawList, SizeMarkupMakesSmallerGlyphsAfterTheTag)
{
    fs::Text* label = MakeLabel("HH<size=12>HH");
    label->fontSize = 32;
    Step();
    std::vector<UiQuad> glyphs = Quads(UiTextureKind::GlyphAtlas);
    ASSERT_EQ(glyphs.size(), 4u);
    // The sizes differ by 32 / 12, about 2.7, so a factor of 2 leaves room for rounding to pixels.
    EXPECT_GT(glyphs[0].rect.height, glyphs[2].rect.height * 2);
    EXPECT_FLOAT_EQ(glyphs[0].rect.height, glyphs[1].rect.height);
    EXPECT_FLOAT_EQ(glyphs[2].rect.height, glyphs[3].rect.height);
    // Both sizes sit on one baseline.
    EXPECT_NEAR(glyphs[0].rect.y + glyphs[0].rect.height, glyphs[2].rect.y + glyphs[2].rect.height, 1);

    // The canvas scale makes every size bigger, markup sizes too.
    float big = glyphs[0].rect.height, small = glyphs[2].rect.height;
    // Twice 1280 x 720 in both directions, so the canvas scale becomes 2.
    ui->SetScreenSize(2560, 1440);
    Step();
    glyphs = Quads(UiTextureKind::GlyphAtlas);
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_NEAR(glyphs[0].rect.height, 2 * big, 2);
    EXPECT_NEAR(glyphs[2].rect.height, 2 * small, 2);
}

TEST_F(DrawList, LabelsAlignInsideTheirRectangle)
{
    // The rectangle is 600 x 200 with its top-left at (340, 260).
    struct Case
    {
        TextAnchor anchor;
        float left, right; // where the glyphs may lie across (pixels)
        float top, bottom; // and down
    };
    // The rectangle ends at (940, 460) and its centre is (640, 360). The ranges are 100 pixels
    // wide at the matching edge or around the centre, so a label aligned to the wrong side falls
    // outside.
    const Case cases[] = {
        {TextAnchor::UpperLeft, 340, 440, 260, 310},    {TextAnchor::UpperRight, 840, 940, 260, 310},
        {TextAnchor::MiddleCenter, 590, 690, 330, 390}, {TextAnchor::LowerLeft, 340, 440, 410, 460},
        {TextAnchor::LowerRight, 840, 940, 410, 460},
    };
    fs::Text* label = MakeLabel("Ammo");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "alignment " << static_cast<int>(c.anchor));
        // The same label is reused, which also checks that a changed alignment takes effect in the
        // next frame.
        label->alignment = c.anchor;
        Step();
        std::vector<UiQuad> glyphs = Quads(UiTextureKind::GlyphAtlas);
        ASSERT_EQ(glyphs.size(), 4u);
        for (const UiQuad& g : glyphs) {
            EXPECT_GE(g.rect.x, c.left);
            EXPECT_LE(g.rect.x + g.rect.width, c.right);
            EXPECT_GE(g.rect.y, c.top);
            EXPECT_LE(g.rect.y + g.rect.height, c.bottom);
        }
    }
}

TEST_F(DrawList, LabelsWrapAtTheirRectangleWidthAndTakeTheirColour)
{
    fs::Text* label = MakeLabel("one two three four five six seven eight nine ten");
    // Still centred on x = 640, so it now reaches from 580 to 700.
    label->GetComponent<RectTransform>()->sizeDelta = Vec2(120, 400);
    label->color = Color{1, 1, 0, 0.5f};
    label->text += " <color=#ff0000>red";
    Step();
    std::vector<UiQuad> glyphs = Quads(UiTextureKind::GlyphAtlas);
    ASSERT_FALSE(glyphs.empty());
    float top = glyphs.front().rect.y, bottom = top;
    for (const UiQuad& g : glyphs) {
        EXPECT_LE(g.rect.x + g.rect.width, 580 + 120 + 1) << "wrapped inside the 120-pixel width";
        top = std::min(top, g.rect.y);
        bottom = std::max(bottom, g.rect.y);
    }
    // Letters on one line differ in height by a few pixels at most, so tops more than 72 pixels
    // apart need several lines.
    EXPECT_GT(bottom - top, 3 * 24) << "several lines";
    // Label colour on plain glyphs; markup colours are multiplied by it.
    EXPECT_EQ(glyphs.front().color, (Color{1, 1, 0, 0.5f}));
    // Red (1, 0, 0, 1) times the label's (1, 1, 0, 0.5) gives (1, 0, 0, 0.5), so the markup text
    // fades with its label.
    EXPECT_EQ(glyphs.back().color, (Color{1, 0, 0, 0.5f}));

    label->wrap = false;
    Step();
    glyphs = Quads(UiTextureKind::GlyphAtlas);
    // The first letter is a low o and the last a tall d, so their tops differ a little even on one
    // line.
    EXPECT_NEAR(glyphs.front().rect.y, glyphs.back().rect.y, 8) << "one line";
}

} // namespace
