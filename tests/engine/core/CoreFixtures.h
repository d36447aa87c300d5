/*
 * Gives the core tests components whose engine callbacks can be observed, and folders to load
 * content from. Probes write to one log shared by the whole process, so the order of calls across
 * several objects can be compared, and a test empties it with TakeLog between phases. The types
 * have to be registered before anything looks them up by name.
 */
#pragma once
// Small components and helpers shared by the core tests.

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs::test {

/// Writes down every engine moment it meets, in order, into one shared log.
class Probe : public Component
{
public:
    std::string label = "probe";
    float received = 0;
    int pings = 0;
    Ref<GameObject> other;
    Ref<Probe> peer;

    // The function-local static is created on first use and lives on between tests, so entries
    // from an earlier test stay until someone clears them.
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDestroy() override { Note("OnDestroy"); }

    void Ping() { ++pings; }
    void Hit(float amount) { received += amount; }

    // Fields and messages listed here can be reached by name. `pings` is not among them, so tests
    // read it from the object directly.
    static void Describe(TypeInfo<Probe>& t)
    {
        t.Field("label", &Probe::label)
            .Field("received", &Probe::received)
            .Field("other", &Probe::other)
            .Field("peer", &Probe::peer)
            .Message("Ping", &Probe::Ping)
            .Message("Hit", &Probe::Hit);
    }

private:
    // An entry looks like "probe:Awake". The label is read at the moment of the call, so callbacks
    // that ran before a test set its own label appear under the default one.
    void Note(const char* moment) { Log().push_back(label + ":" + moment); }
};

/// A quiet component that counts its ticks.
class Counter : public Component
{
public:
    int updates = 0;
    int fixedUpdates = 0;
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixedUpdates; }
    static void Describe(TypeInfo<Counter>& t) { t.Field("updates", &Counter::updates); }
};

inline void RegisterTestTypes()
{
    TypeRegistry::Global().Register<Probe>("Probe");
    TypeRegistry::Global().Register<Counter>("Counter");
}

/// A content folder of its own in the temporary directory, removed afterwards.
class TempContent
{
public:
    explicit TempContent(const std::string& name)
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("flatshot-test-" + name + "-" + std::to_string(::getpid()));
        // Removes leftovers first, in case an earlier run with the same name and process id ended
        // without cleaning up.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~TempContent() { std::filesystem::remove_all(dir_); }
    std::string Dir() const { return dir_.string(); }
    // Creates the folders in between as needed and returns the full path of the file.
    std::string Write(const std::string& relative, const std::string& text) const
    {
        auto p = dir_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    }

private:
    std::filesystem::path dir_;
};

// Returns a copy and empties the log, so the next call reports only what happened since this one.
inline std::vector<std::string> TakeLog()
{
    auto l = Probe::Log();
    Probe::Log().clear();
    return l;
}

} // namespace fs::test
