// Retained sprites: what changed is uploaded once, and nothing else.

#include "GlTestContext.h"

namespace fs::render::test {
namespace {

constexpr long long kInstanceBytes = 176; // four corners

class SpriteUploads : public GlTestContext
{
protected:
    void SetUp() override
    {
        GlTestContext::SetUp();
        if (IsSkipped())
            return;
        texture = Solid(255, 255, 255);
        for (int i = 0; i < 100; ++i)
            ids.push_back(renderer->CreateSprite(
                MakeSprite(texture, {float(i % 10) - 5, float(i / 10) - 5, 20}, 0.5f)));
        renderer->Render(kWidth, kHeight);
    }

    TextureId texture;
    std::vector<SpriteId> ids;
};

TEST_F(SpriteUploads, FirstFrameUploadsEverySpriteOnce)
{
    // SetUp rendered the first frame: every sprite once, plus the shared quad indices.
    EXPECT_EQ(renderer->Stats().spritesDrawn, 100);
    EXPECT_GE(renderer->Stats().spriteBytesUploaded, 100 * kInstanceBytes);
    EXPECT_LT(renderer->Stats().spriteBytesUploaded, 101 * kInstanceBytes + 256 * 6 * 4);
    EXPECT_EQ(renderer->Stats().drawCalls, 1); // one batch, one draw
}

TEST_F(SpriteUploads, SpritesThatDidNotChangeUploadNothingTheNextFrame)
{
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().spriteBytesUploaded, 0);
    EXPECT_EQ(renderer->Stats().bytesUploaded, 0); // camera, lights and fog did not change either
    EXPECT_EQ(renderer->Stats().spritesDrawn, 100);
    // Setting the same values again is not a change.
    renderer->SetSprite(ids[3], *renderer->GetSprite(ids[3]));
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().bytesUploaded, 0);
}

TEST_F(SpriteUploads, MovingOneSpriteUploadsOnlyThatSprite)
{
    renderer->SetSpriteTransform(ids[42], glm::translate(Mat4(1), Vec3(0, 0, 10)));
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().spriteBytesUploaded, kInstanceBytes);
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().spriteBytesUploaded, 0);
}

TEST_F(SpriteUploads, ScatteredChangesUploadOnlyTheirOwnRuns)
{
    // Changes a few slots apart go up as one run; a few changed or many, the same runs.
    struct Case
    {
        const char* what;
        std::vector<int> moved;
        long long instancesSent;
    };
    std::vector<int> everyOtherOfTheFirst40, everyFifth;
    for (int i = 0; i < 40; i += 2)
        everyOtherOfTheFirst40.push_back(i);
    for (int i = 0; i < 100; i += 5)
        everyFifth.push_back(i);
    const Case cases[] = {
        {"three far apart", {0, 50, 99}, 3},
        {"two close together", {10, 13}, 4},
        {"every other of the first 40", everyOtherOfTheFirst40, 39},
        {"every fifth", everyFifth, 20},
    };
    float z = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i : c.moved)
            renderer->SetSpriteTransform(ids[i], glm::translate(Mat4(1), Vec3(0, 0, z)));
        renderer->Render(kWidth, kHeight);
        EXPECT_EQ(renderer->Stats().spriteBytesUploaded, c.instancesSent * kInstanceBytes);
        z += 1;
    }
}

TEST_F(SpriteUploads, HidingOrDestroyingASpriteMovesOnlyTheLastOneIntoItsPlace)
{
    Sprite hidden = *renderer->GetSprite(ids[10]);
    hidden.visible = false;
    renderer->SetSprite(ids[10], hidden);
    renderer->DestroySprite(ids[20]);
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().spritesDrawn, 98);
    EXPECT_LE(renderer->Stats().spriteBytesUploaded, 2 * kInstanceBytes);
    // The moved sprites still answer to their own handles.
    renderer->SetSpriteTransform(ids[99], glm::translate(Mat4(1), Vec3(1, 1, 10)));
    renderer->SetSpriteTransform(ids[98], glm::translate(Mat4(1), Vec3(1, 1, 10)));
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().spriteBytesUploaded, 2 * kInstanceBytes);
    EXPECT_EQ(renderer->GetSprite(ids[99])->world[3][0], 1.0f);
}

TEST_F(SpriteUploads, PicturesOfOneSizeShareADrawAndAnotherSizeTakesItsOwn)
{
    // A picture of the same size joins the others' sheet: still one draw, only that sprite sent.
    Sprite s = *renderer->GetSprite(ids[5]);
    s.texture = Solid(255, 0, 0);
    renderer->SetSprite(ids[5], s);
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().spritesDrawn, 100);
    EXPECT_EQ(renderer->Stats().drawCalls, 1);
    EXPECT_EQ(renderer->Stats().spriteBytesUploaded, kInstanceBytes);
    // Another size goes to a batch of its own: the newcomer + the one moved into its place.
    s.texture = Solid(0, 255, 0, 255, 8);
    renderer->SetSprite(ids[6], s);
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().spritesDrawn, 100);
    EXPECT_EQ(renderer->Stats().drawCalls, 2);
    EXPECT_EQ(renderer->Stats().spriteBytesUploaded, 2 * kInstanceBytes);
}

TEST_F(SpriteUploads, MovedSpriteIsDrawnAtItsNewPlaceAfterAnotherIsDestroyed)
{
    // The swap on destroy must carry the right data into the freed slot.
    for (std::size_t i = 0; i + 1 < ids.size(); ++i)
        renderer->DestroySprite(ids[i]);
    Sprite s = *renderer->GetSprite(ids.back());
    s.lit = false;
    s.world = glm::translate(Mat4(1), Vec3(0, 0, 4));
    renderer->SetSprite(ids.back(), s);
    Image image = Frame();
    EXPECT_EQ(renderer->Stats().spritesDrawn, 1);
    EXPECT_EQ(Brightness(image, kWidth / 2, kHeight / 2), 255);
}

TEST_F(SpriteUploads, TurningRoundReordersSpritesNearestFirstOnceAndKeepsTheirHandles)
{
    // Sprites at different depths, created far first.
    for (SpriteId id : ids)
        renderer->DestroySprite(id);
    ids.clear();
    TextureId red = Solid(255, 0, 0);
    for (int i = 0; i < 10; ++i) {
        Sprite s = MakeSprite(texture, {0, 0, 30.0f - float(i)}, 0.5f);
        s.lit = false;
        ids.push_back(renderer->CreateSprite(s));
    }
    renderer->Render(kWidth, kHeight); // sorted nearest first on the way up
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().spriteBytesUploaded, 0);

    Camera camera = renderer->GetCamera();
    camera.position = {0, 0, 40};
    camera.rotation = FromEuler({0, 180, 0}); // now the first-made sprite is the nearest
    renderer->SetCamera(camera);
    renderer->Render(kWidth, kHeight);
    EXPECT_GT(renderer->Stats().spriteBytesUploaded, 0);
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().spriteBytesUploaded, 0);

    // The handle of the nearest still reaches that sprite: painting it red shows at the centre.
    Sprite nearest = *renderer->GetSprite(ids[0]);
    nearest.texture = red;
    renderer->SetSprite(ids[0], nearest);
    EXPECT_EQ(PixelAt(Frame(), kWidth / 2, kHeight / 2), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(SpriteUploads, BatchEmptiedForAFrameDrawsAgainWhenRefilled)
{
    for (SpriteId id : ids)
        renderer->DestroySprite(id);
    renderer->Render(kWidth, kHeight); // the empty batch gives its buffers back
    EXPECT_EQ(renderer->Stats().spritesDrawn, 0);
    Sprite s = MakeSprite(texture, {0, 0, 4}, 1.0f);
    s.lit = false;
    renderer->CreateSprite(s);
    Image image = Frame();
    EXPECT_EQ(renderer->Stats().spritesDrawn, 1);
    EXPECT_EQ(renderer->Stats().spriteBytesUploaded, kInstanceBytes);
    EXPECT_EQ(Brightness(image, kWidth / 2, kHeight / 2), 255);
}

TEST_F(SpriteUploads, StaleHandleOfADestroyedSpriteChangesNothing)
{
    renderer->DestroySprite(ids[7]);
    SpriteId reused = renderer->CreateSprite(MakeSprite(texture, {0, 0, 10}, 0.5f));
    EXPECT_EQ(reused.index, ids[7].index);                       // the slot is reused...
    EXPECT_FALSE(renderer->SetSpriteTransform(ids[7], Mat4(1))); // ...but not through the old handle
    EXPECT_EQ(renderer->GetSprite(ids[7]), nullptr);
    EXPECT_EQ(renderer->GetSprite(reused)->world[3][2], 10.0f);
}

} // namespace
} // namespace fs::render::test
