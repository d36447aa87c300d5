// The game's own first level as navigation input: its map grid read from content/scenes/level1.json
// and expanded into brushes exactly as the game does when the level loads.

#include "RoomGridLevel.h"

#include "engine/core/Brush.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneBuilder.h"

#include <fstream>
#include <sstream>

namespace fs::navbench {

RoomGrid MakeDemoLevel()
{
    RoomGrid level;
    EngineConfig config;
    config.contentDir = std::string(FLATSHOT_SOURCE_DIR) + "/content";
    Engine engine(config);
    engine.LoadSceneList("scenes.json", nullptr);

    std::ifstream in(config.contentDir + "/scenes/level1.json");
    std::stringstream text;
    text << in.rdbuf();
    JsonDocument whole;
    if (!whole.Parse(text.str(), nullptr))
        return level;
    // Only the map: the rest of the level needs the game's own components.
    Json objects = Json::array();
    for (const Json& o : whole.Root()["objects"])
        if (o.contains("components"))
            for (const Json& c : o["components"])
                if (c.value("type", "") == "MapGrid")
                    objects.push_back(o);
    JsonDocument mapOnly;
    mapOnly.Parse(Json{{"objects", objects}}.dump(), nullptr);
    LoadErrors errors;
    SceneBuilder::BuildScene(engine.GetScene(), engine.Assets(), engine.LayerNames(), mapOnly, "level1 map",
                             errors);

    for (const BrushBox& b : CollectStaticBrushes(engine.GetScene()))
        if (b.brush->solid)
            level.geometry.AddBox(b.center, b.size, b.rotation,
                                  b.brush->walkable ? NavArea::Walkable : NavArea::Obstacle);
    // Room A, the corridor, Room B and both ends of the hall.
    level.roomCentres = {{7, 0, -7}, {21, 0, -7}, {37, 0, -7}, {7, 0, -24}, {40, 0, -27}};
    level.roomSize = 10;
    return level;
}

} // namespace fs::navbench
