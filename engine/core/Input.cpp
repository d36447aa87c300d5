/*
 * Gathers keys, pointer, sticks, virtual controls or a script into one state per frame, which the
 * game asks for by key, button or axis name. The setters only store what the devices report;
 * NewFrame then saves held_ as previous_, refills it, hides a control being listened for, splits
 * the Back and Start chord and computes the axes, in that order. A button goes down when held_ has
 * it and previous_ does not. InputBindings maps names to keys and is read from and written to
 * JSON. InputRecorder writes the same format that InputScript plays back.
 */
#include "engine/core/Input.h"

#include "engine/core/JsonDocument.h"
#include "engine/core/Storage.h"

#include <algorithm>
#include <cmath>

namespace fs {

namespace {
struct KeyNameEntry
{
    Key key;
    const char* name;
};

// The one table behind KeyName and KeyFromName, built on first use. A key without a row here is
// written as "None", which cannot be read back.
const std::vector<KeyNameEntry>& KeyNames()
{
    static const std::vector<KeyNameEntry> names = [] {
        std::vector<KeyNameEntry> v;
        static const char* letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                        "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
        // Relies on Key listing the letters in order without gaps: i = 2 gives Key::A + 2, named
        // "C". The digits and function keys below rely on the same.
        for (int i = 0; i < 26; ++i)
            v.push_back({static_cast<Key>(static_cast<int>(Key::A) + i), letters[i]});
        static const char* digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        for (int i = 0; i < 10; ++i)
            v.push_back({static_cast<Key>(static_cast<int>(Key::Num0) + i), digits[i]});
        v.insert(v.end(), {{Key::Space, "Space"},
                           {Key::LeftShift, "LeftShift"},
                           {Key::RightShift, "RightShift"},
                           {Key::LeftControl, "LeftControl"},
                           {Key::RightControl, "RightControl"},
                           {Key::LeftAlt, "LeftAlt"},
                           {Key::Escape, "Escape"},
                           {Key::Enter, "Enter"},
                           {Key::Tab, "Tab"},
                           {Key::Backspace, "Backspace"},
                           {Key::Minus, "Minus"},
                           {Key::Equals, "Equals"},
                           {Key::Up, "Up"},
                           {Key::Down, "Down"},
                           {Key::Left, "Left"},
                           {Key::Right, "Right"},
                           {Key::MouseLeft, "MouseLeft"},
                           {Key::MouseRight, "MouseRight"},
                           {Key::MouseMiddle, "MouseMiddle"}});
        static const char* fkeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                      "F7", "F8", "F9", "F10", "F11", "F12"};
        for (int i = 0; i < 12; ++i)
            v.push_back({static_cast<Key>(static_cast<int>(Key::F1) + i), fkeys[i]});
        v.insert(v.end(), {{Key::PadA, "PadA"},
                           {Key::PadB, "PadB"},
                           {Key::PadX, "PadX"},
                           {Key::PadY, "PadY"},
                           {Key::PadBack, "PadBack"},
                           {Key::PadStart, "PadStart"},
                           {Key::PadLeftStick, "PadLeftStick"},
                           {Key::PadRightStick, "PadRightStick"},
                           {Key::PadLeftShoulder, "PadLeftShoulder"},
                           {Key::PadRightShoulder, "PadRightShoulder"},
                           {Key::PadUp, "PadUp"},
                           {Key::PadDown, "PadDown"},
                           {Key::PadLeft, "PadLeft"},
                           {Key::PadRight, "PadRight"},
                           {Key::PadLeftTrigger, "PadLeftTrigger"},
                           {Key::PadRightTrigger, "PadRightTrigger"}});
        return v;
    }();
    return names;
}

// Writes a limit for an error message without needless zeros: 2.5 goes from "2.500000" to "2.5",
// and 100 from "100.000000" through "100." to "100". The decimal point stops the erasing, so zeros
// of the whole part stay.
std::string FormatLimit(double v)
{
    std::string t = std::to_string(v);
    t.erase(t.find_last_not_of('0') + 1);
    if (!t.empty() && t.back() == '.')
        t.pop_back();
    return t;
}

bool IsScriptAxis(const std::string& name)
{
    return name == "Horizontal" || name == "Vertical" || name == "Mouse X" || name == "Mouse Y" ||
           name == "Mouse ScrollWheel";
}

// Appends to `out` and can leave the first keys there when a later one is unknown, so callers drop
// the list on false. An empty list is valid; `error` may be null.
bool ReadKeyList(const Json& j, std::vector<Key>& out, std::string* error, const std::string& where)
{
    if (!j.is_array()) {
        if (error)
            *error = where + ": expected a list of control names";
        return false;
    }
    for (const Json& k : j) {
        // An entry that is not a string takes the same path as an unknown name, so the message can
        // quote it as it stands in the file.
        std::optional<Key> key = k.is_string() ? KeyFromName(k.get<std::string>()) : std::nullopt;
        if (!key) {
            if (error)
                *error = where + ": unknown control " + k.dump();
            return false;
        }
        out.push_back(*key);
    }
    return true;
}
} // namespace

const char* KeyName(Key key)
{
    for (const auto& e : KeyNames())
        if (e.key == key)
            return e.name;
    return "None";
}

std::optional<Key> KeyFromName(std::string_view name)
{
    for (const auto& e : KeyNames())
        if (name == e.name)
            return e.key;
    return std::nullopt;
}

// Relies on the pad controls standing together in Key, from PadA to PadRightTrigger; a pad control
// placed outside that range would not be recognised.
bool IsPadKey(Key key)
{
    return key >= Key::PadA && key <= Key::PadRightTrigger;
}

// ---- scripts --------------------------------------------------------------------------------

bool InputScript::Parse(const Json& root, std::string* error, const JsonDocument* doc)
{
    entries_.clear();
    last_ = 0;
    // The JSON pointer of the value being checked. It has to be set before a check can fail,
    // because `fail` looks up the line number from it.
    std::string pointer;
    // "line N: where: why" when the document is known, so a bad entry is found at once.
    auto fail = [&](const std::string& why) {
        if (error) {
            int line = doc ? doc->LineOf(pointer) : 0;
            *error = (line > 0 ? "line " + std::to_string(line) + ": " : "") + why;
        }
        entries_.clear();
        last_ = 0;
        return false;
    };
    if (!root.is_object() || !root.contains("frames") || !root["frames"].is_array())
        return fail("expected {\"frames\": [ ... ]}");
    // Other keys are refused rather than skipped, so a misspelling in the file does not go
    // unnoticed.
    for (auto& [key, value] : root.items()) {
        (void)value;
        if (key != "frames") {
            pointer = JsonPointerAppend("", key);
            return fail("unknown key \"" + key + "\" (an input file has only \"frames\")");
        }
    }
    const Json& frames = root["frames"];
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Json& f = frames[i];
        std::string where = "frames[" + std::to_string(i) + "]";
        const std::string entryPointer = "/frames/" + std::to_string(i);
        pointer = entryPointer;
        if (!f.is_object())
            return fail(where + ": expected an object");
        // Leaves `pointer` on the key it reads, so that a failure names that key's line. `out` is
        // written only when the number is in range.
        auto frameNumber = [&](const char* key, std::uint64_t& out) {
            pointer = JsonPointerAppend(entryPointer, key);
            if (!f[key].is_number_integer() || f[key].get<long long>() < 0 ||
                f[key].get<unsigned long long>() > kMaxFrame)
                return false;
            out = f[key].get<std::uint64_t>();
            return true;
        };
        const std::string frameRule = " must be a frame number from 0 to " + std::to_string(kMaxFrame);
        Entry e;
        e.order = entries_.size();
        bool hasAt = f.contains("at"), hasRange = f.contains("from") || f.contains("to");
        // Equal flags mean that both forms or neither were given: {"at": 5, "to": 9} is refused,
        // and so is an entry without any frame.
        if (hasAt == hasRange)
            return fail(where + ": give either \"at\" or \"from\" and \"to\"");
        if (hasAt) {
            if (!frameNumber("at", e.from))
                return fail(where + ": \"at\"" + frameRule);
            // Both ends of a range are included, so a single frame starts and ends on the same
            // number.
            e.to = e.from;
        } else {
            if (!f.contains("from") || !f.contains("to"))
                return fail(where + ": give both \"from\" and \"to\"");
            if (!frameNumber("from", e.from) || !frameNumber("to", e.to))
                return fail(where + ": \"from\" and \"to\"" + frameRule);
            if (e.to < e.from)
                return fail(where + ": \"to\" comes before \"from\"");
        }
        for (auto& [key, value] : f.items()) {
            if (key == "at" || key == "from" || key == "to")
                continue;
            pointer = JsonPointerAppend(entryPointer, key);
            if (key == "hold" || key == "press") {
                std::vector<Key> keys;
                std::string why;
                if (!ReadKeyList(value, keys, &why, where + "." + key))
                    return fail(why);
                if (key == "press") {
                    // A press becomes an entry of its own that lasts one frame. From 10 to 20 with
                    // "press" Space and "hold" W, Space is down on frame 10 only and W on 10 to
                    // 20. The outer entry then takes the next order number, so the numbers stay
                    // unique.
                    Entry p;
                    p.from = p.to = e.from;
                    p.keys = std::move(keys);
                    p.order = entries_.size();
                    entries_.push_back(std::move(p));
                    e.order = entries_.size();
                } else {
                    e.keys.insert(e.keys.end(), keys.begin(), keys.end());
                }
            } else if (key == "axes") {
                if (!value.is_object())
                    return fail(where + ".axes: expected {\"Axis name\": value}");
                for (auto& [axis, v] : value.items()) {
                    pointer = JsonPointerAppend(JsonPointerAppend(entryPointer, key), axis);
                    if (!IsScriptAxis(axis))
                        return fail(where + ".axes: unknown axis \"" + axis +
                                    "\" (Horizontal, Vertical, Mouse X, Mouse Y or Mouse ScrollWheel)");
                    // A finite range: an axis of 1e308 would turn the player's look into infinities.
                    if (!v.is_number() || !(std::abs(v.get<double>()) <= kMaxAxis))
                        return fail(where + ".axes." + axis + ": expected a number from -" +
                                    FormatLimit(kMaxAxis) + " to " + FormatLimit(kMaxAxis));
                    e.axes[axis] = v.get<float>();
                }
            } else {
                return fail(where + ": unknown entry \"" + key + "\" (at, from, to, hold, press, axes)");
            }
        }
        // The latest end of all entries, which need not belong to the last one in the file.
        last_ = std::max(last_, e.to);
        // Added even if it holds nothing: an entry with only "from" and "to" is valid and still
        // extends last_.
        entries_.push_back(std::move(e));
    }
    // Played back in frame order; `order` keeps the file's order among entries that overlap.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& x, const Entry& y) { return x.from < y.from; });
    // The playback state holds indices into entries_, which mean nothing once the list is replaced
    // and sorted.
    Rewind();
    return true;
}

bool InputScript::LoadFile(const std::string& path, std::string* error)
{
    auto bytes = Storage::ReadFile(path, kMaxFileBytes);
    if (!bytes) {
        if (error)
            *error = "cannot read " + path + " (missing, unreadable or larger than " +
                     std::to_string(kMaxFileBytes >> 20) + " MB)";
        return false;
    }
    JsonDocument doc;
    // Collected here and not in `error`, which may be null, so that the path can be put in front
    // of the reason.
    std::string why;
    if (!doc.Parse(std::string(bytes->begin(), bytes->end()), &why)) {
        if (error)
            *error = path + ": " + why;
        return false;
    }
    // Passing the document along lets Parse name the line of a bad entry.
    if (!Parse(doc.Root(), &why, &doc)) {
        if (error)
            *error = path + ": " + why;
        return false;
    }
    return true;
}

// Resets only the playback position; the entries stay. At calls it when asked for an earlier frame
// than the last.
void InputScript::Rewind() const
{
    next_ = 0;
    active_.clear();
    at_ = 0;
}

InputScript::Frame InputScript::At(std::uint64_t frame) const
{
    // Frames are asked for in order: entries join the active set as they begin and leave it once
    // they end, so each frame costs what is held at it, however long the script.
    if (frame < at_)
        Rewind();
    at_ = frame;
    // Entries are sorted by their first frame, so next_ only moves forward. If the caller skips
    // frames, an entry that began and ended in the gap is added here and dropped again below.
    while (next_ < entries_.size() && entries_[next_].from <= frame) {
        const std::size_t index = next_++;
        // active_ is kept in file order, not in order of starting, because the merge below lets
        // the later entry win.
        auto pos = std::lower_bound(active_.begin(), active_.end(), index, [&](std::size_t a, std::size_t b) {
            return entries_[a].order < entries_[b].order;
        });
        active_.insert(pos, index);
    }
    active_.erase(
        std::remove_if(active_.begin(), active_.end(), [&](std::size_t i) { return entries_[i].to < frame; }),
        active_.end());
    Frame out;
    for (std::size_t i : active_) {
        const Entry& e = entries_[i];
        // A key held by several overlapping entries is listed once.
        for (Key k : e.keys)
            if (std::find(out.held.begin(), out.held.end(), k) == out.held.end())
                out.held.push_back(k);
        // Where entries set the same axis, the one further down the file decides: "Vertical" 1 and
        // then 0.5 gives 0.5, not the sum.
        for (auto& [axis, v] : e.axes)
            out.axes[axis] = v;
    }
    return out;
}

// ---- recording ------------------------------------------------------------------------------

void InputRecorder::Record(std::uint64_t frame, const std::vector<Key>& held,
                           const std::map<std::string, float>& axes)
{
    if (!runs_.empty()) {
        Run& last = runs_.back();
        // Only the very next frame with equal keys and axes extends the run: W held on frames 5, 6
        // and 7 makes one run from 5 to 7. The keys are compared in order, which works because
        // NewFrame lists them by index.
        if (last.to + 1 == frame && last.held == held && last.axes == axes) {
            last.to = frame;
            return;
        }
    }
    // Idle frames are not stored. They leave a gap between runs, and on playback nothing is held
    // in a gap.
    if (held.empty() && axes.empty())
        return;
    runs_.push_back({frame, frame, held, axes});
}

Json InputRecorder::ToJson() const
{
    // Follows the format InputScript::Parse accepts, which refuses unknown keys; a field added
    // here must be taught to the parser as well.
    Json frames = Json::array();
    for (const Run& r : runs_) {
        Json f = Json::object();
        f["from"] = r.from;
        f["to"] = r.to;
        Json hold = Json::array();
        for (Key k : r.held)
            hold.push_back(KeyName(k));
        f["hold"] = hold;
        if (!r.axes.empty()) {
            Json axes = Json::object();
            for (auto& [a, v] : r.axes)
                axes[a] = v;
            f["axes"] = axes;
        }
        frames.push_back(f);
    }
    return Json{{"frames", frames}};
}

bool InputRecorder::Save(const std::string& path, std::string* error) const
{
    return Storage::WriteFileAtomic(path, ToJson().dump(1) + "\n", error);
}

// ---- bindings -------------------------------------------------------------------------------

InputBindings InputBindings::Defaults()
{
    InputBindings b;
    // The left stick moves too (through the sticks, not a binding); the d-pad walks like the arrows.
    b.axes["Horizontal"] = {{Key::D, Key::Right, Key::PadRight}, {Key::A, Key::Left, Key::PadLeft}};
    b.axes["Vertical"] = {{Key::W, Key::Up, Key::PadUp}, {Key::S, Key::Down, Key::PadDown}};
    b.buttons["Jump"] = {Key::Space, Key::PadA};
    b.buttons["Fire1"] = {Key::MouseLeft, Key::PadRightTrigger};
    b.buttons["Fire2"] = {Key::MouseRight, Key::PadLeftTrigger};
    b.buttons["Run"] = {Key::LeftShift, Key::PadLeftStick};
    b.buttons["Interact"] = {Key::E, Key::PadB};
    b.buttons["Reload"] = {Key::R, Key::PadX};
    b.buttons["NextWeapon"] = {Key::PadRightShoulder, Key::PadY};
    b.buttons["PreviousWeapon"] = {Key::PadLeftShoulder};
    b.buttons["Pause"] = {Key::Escape, Key::PadStart};
    // A key may serve several buttons: Space is also Jump and PadB also Interact. Consuming one
    // button therefore silences a new press of the others that share the key.
    b.buttons["Submit"] = {Key::Enter, Key::Space, Key::PadA};
    b.buttons["Cancel"] = {Key::Escape, Key::PadB};
    // Keyboard turning, for players without a mouse: unbound until they choose keys.
    b.axes["Turn"] = {};
    // Relies on the digits following Num0 in order: slot 3 binds "Weapon3" to Key::Num0 + 3. The 0
    // key gets no weapon.
    for (int slot = 1; slot <= 9; ++slot)
        b.buttons["Weapon" + std::to_string(slot)] = {static_cast<Key>(static_cast<int>(Key::Num0) + slot)};
    b.buttons["Restart"] = {Key::F5};
    b.buttons["Screenshot"] = {Key::F12};
    b.buttons["FullScreen"] = {Key::F11};
    b.buttons["Automap"] = {Key::Tab, Key::PadBack};
    b.buttons["AutomapZoomIn"] = {Key::Equals};
    b.buttons["AutomapZoomOut"] = {Key::Minus};
    return b;
}

bool InputBindings::Parse(const Json& root, std::string* error)
{
    // Works on a copy, so a failure part way leaves the current bindings as they were. Names the
    // file does not mention keep their present keys.
    InputBindings b = *this;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!root.is_object())
        return fail("expected an object");
    // The version is optional, but if given it must be exactly kFileVersion.
    if (root.contains("version")) {
        const Json& v = root["version"];
        if (!v.is_number_integer() || v.get<long long>() != kFileVersion)
            return fail("version " + v.dump() + " is not one this game reads (it writes version " +
                        std::to_string(kFileVersion) + ")");
    }
    if (root.contains("axes")) {
        if (!root["axes"].is_object())
            return fail("axes: expected an object");
        for (auto& [name, a] : root["axes"].items()) {
            // Starts empty, so an axis named in the file replaces both sides: with only "positive"
            // given, its negative side has no keys.
            Axis axis;
            if (!a.is_object())
                return fail("axes." + name + ": expected {\"positive\": [...], \"negative\": [...]}");
            if (a.contains("positive") &&
                !ReadKeyList(a["positive"], axis.positive, error, "axes." + name + ".positive"))
                return false;
            if (a.contains("negative") &&
                !ReadKeyList(a["negative"], axis.negative, error, "axes." + name + ".negative"))
                return false;
            b.axes[name] = axis;
        }
    }
    if (root.contains("buttons")) {
        if (!root["buttons"].is_object())
            return fail("buttons: expected an object");
        for (auto& [name, keys] : root["buttons"].items()) {
            std::vector<Key> list;
            if (!ReadKeyList(keys, list, error, "buttons." + name))
                return false;
            // Replaces the whole list instead of adding to it; an empty list leaves the button
            // unbound.
            b.buttons[name] = list;
        }
    }
    if (root.contains("mouse")) {
        const Json& m = root["mouse"];
        if (!m.is_object())
            return fail("mouse: expected an object");
        if (m.contains("sensitivity")) {
            // A finite range: a huge value would turn the look into infinities and then NaN.
            if (!m["sensitivity"].is_number() || !(m["sensitivity"].get<double>() >= 0) ||
                m["sensitivity"].get<double>() > kMaxMouseSensitivity)
                return fail("mouse.sensitivity: expected a number from 0 to " +
                            FormatLimit(kMaxMouseSensitivity));
            b.mouseSensitivity = m["sensitivity"].get<float>();
        }
        if (m.contains("invertY")) {
            if (!m["invertY"].is_boolean())
                return fail("mouse.invertY: expected true or false");
            b.invertY = m["invertY"].get<bool>();
        }
        if (m.contains("wheelScale")) {
            // Negative scales are allowed and reverse the wheel. Written as a negated comparison,
            // the test refuses NaN too.
            if (!m["wheelScale"].is_number() || !(std::abs(m["wheelScale"].get<double>()) <= kMaxWheelScale))
                return fail("mouse.wheelScale: expected a number from -" + FormatLimit(kMaxWheelScale) +
                            " to " + FormatLimit(kMaxWheelScale));
            b.wheelScale = m["wheelScale"].get<float>();
        }
    }
    *this = std::move(b);
    return true;
}

Json InputBindings::ToJson() const
{
    // An unbound button gives an empty list, not a missing entry, so Parse reads it back as
    // unbound instead of keeping the keys it had.
    auto names = [](const std::vector<Key>& keys) {
        Json list = Json::array();
        for (Key k : keys)
            list.push_back(KeyName(k));
        return list;
    };
    Json root = Json::object();
    root["version"] = kFileVersion;
    Json a = Json::object();
    for (const auto& [name, axis] : axes)
        a[name] = Json{{"positive", names(axis.positive)}, {"negative", names(axis.negative)}};
    root["axes"] = a;
    Json b = Json::object();
    for (const auto& [name, keys] : buttons)
        b[name] = names(keys);
    root["buttons"] = b;
    root["mouse"] = Json{{"sensitivity", mouseSensitivity}, {"invertY", invertY}, {"wheelScale", wheelScale}};
    return root;
}

MouseLook MouseLook::Clamped() const
{
    MouseLook m = *this;
    // NaN is handled first because std::clamp would let it through, and it would then spread into
    // the look axes.
    m.sensitivity =
        std::isnan(sensitivity) ? 1.0f : std::clamp(sensitivity, kMinSensitivity, kMaxSensitivity);
    return m;
}

// ---- the input layer ------------------------------------------------------------------------

Input::Input() : bindings_(InputBindings::Defaults()), defaults_(InputBindings::Defaults()) {}

// Waits for the next control to go down; the search itself is done by HideHeard in NewFrame.
// Without an `accept` function, each control qualifies. Resetting heard_ keeps the answer to an
// earlier wait from being taken for this one.
void Input::Listen(std::function<bool(Key)> accept)
{
    listening_ = true;
    accept_ = std::move(accept);
    heard_.reset();
}

// Hands the control over once: a second call gives nothing until Listen has heard another.
std::optional<Key> Input::TakeHeard()
{
    std::optional<Key> k = heard_;
    heard_.reset();
    return k;
}

void Input::HideHeard()
{
    // Kept for the recorder before anything is hidden, so NewFrame must call this right after
    // filling held_.
    unhidden_ = held_;
    if (listening_)
        for (std::size_t i = 1; i < kKeys; ++i) {
            const Key k = static_cast<Key>(i);
            // Only a fresh press counts, so a key already down when listening began is not heard.
            // The hidden_ test is needed besides: a hidden key is taken out of held_, so previous_
            // lacks it and it would look new on each frame. If two go down together, the lower
            // index wins.
            if (held_[i] && !previous_[i] && !hidden_[i] && (!accept_ || accept_(k))) {
                heard_ = k;
                listening_ = false;
                hidden_[i] = true;
                break;
            }
        }
    // The control heard stays out of the game until it is let go: binding Escape's neighbour
    // must not also fire, and the key that cancels must not also close the menu.
    for (std::size_t i = 1; i < kKeys; ++i)
        if (hidden_[i]) {
            if (held_[i])
                held_[i] = false;
            else
                hidden_[i] = false;
        }
}

// Tells Back and Start pressed together from either pressed alone. A single press is held back
// until kChordWait has passed or the key is let go, so the first of the two does not act before
// its partner arrives. It rewrites held_ for both keys and so must run before axes and buttons are
// worked out.
void Input::SplitChord(float realSeconds)
{
    constexpr std::array<Key, 2> chordKeys = {Key::PadBack, Key::PadStart};
    // Read before the loop, which overwrites both values.
    const bool both = held_[Index(chordKeys[0])] && held_[Index(chordKeys[1])];
    // True only on the first frame with both down; GetButtonDown reports it as "Screenshot".
    chordDown_ = both && !chordHeld_;
    chordHeld_ = both;
    for (std::size_t i = 0; i < chordKeys.size(); ++i) {
        bool& held = held_[Index(chordKeys[i])];
        ChordPress& press = chordPress_[i];
        if (!held) {
            // Let go while still waiting: a press of its own after all, counted on this frame.
            held = press == ChordPress::Waiting;
            press = ChordPress::Up;
            continue;
        }
        // A key stays InChord until it is let go, so releasing one of the two first does not make
        // the other count as pressed alone.
        if (both)
            press = ChordPress::InChord;
        else if (press == ChordPress::Up) {
            press = ChordPress::Waiting;
            chordWaited_[i] = 0;
        } else if (press == ChordPress::Waiting) {
            // Counted from the frame after the press, since that frame sets the wait to 0. With a
            // wait of 0.1 s and frames of 0.04 s, the sums run 0.04, 0.08, 0.12, and the press
            // comes through on the third of them.
            chordWaited_[i] += realSeconds;
            if (chordWaited_[i] >= kChordWait)
                press = ChordPress::Alone;
        }
        // Alone is the one state in which the game sees a key that is still down; Waiting and
        // InChord both read as not held.
        held = press == ChordPress::Alone;
    }
}

bool Input::GetMouseButton(int button) const
{
    switch (button) {
    case 0:
        return GetKey(Key::MouseLeft);
    case 1:
        return GetKey(Key::MouseRight);
    case 2:
        return GetKey(Key::MouseMiddle);
    default:
        return false;
    }
}

bool Input::GetMouseButtonDown(int button) const
{
    switch (button) {
    case 0:
        return GetKeyDown(Key::MouseLeft);
    case 1:
        return GetKeyDown(Key::MouseRight);
    case 2:
        return GetKeyDown(Key::MouseMiddle);
    default:
        return false;
    }
}

float Input::GetAxis(std::string_view name) const
{
    // An unknown name reads as 0, the same as an axis at rest.
    auto it = axes_.find(std::string(name));
    return it == axes_.end() ? 0.0f : it->second;
}

bool Input::GetButton(std::string_view name) const
{
    auto it = bindings_.buttons.find(std::string(name));
    if (it == bindings_.buttons.end())
        return false;
    for (Key k : it->second)
        if (GetKey(k))
            return true;
    return false;
}

bool Input::GetButtonDown(std::string_view name) const
{
    // The chord works whatever keys are bound to "Screenshot", even none.
    if (chordDown_ && name == "Screenshot")
        return true;
    auto it = bindings_.buttons.find(std::string(name));
    if (it == bindings_.buttons.end())
        return false;
    // Judges the button as a whole, not key by key: with Space already holding "Submit", pressing
    // Enter as well is no new press. Nor is a change from one key to the other without a frame in
    // between.
    bool now = false, before = false;
    for (Key k : it->second) {
        now = now || held_[Index(k)];
        before = before || previous_[Index(k)];
    }
    return now && !before;
}

// Makes a press count as seen for the rest of this frame: GetButtonDown turns false while
// GetButton stays true. It does so by marking the held keys in previous_, which the next NewFrame
// overwrites.
void Input::Consume(std::string_view button)
{
    if (button == "Screenshot")
        chordDown_ = false;
    auto it = bindings_.buttons.find(std::string(button));
    if (it == bindings_.buttons.end())
        return;
    for (Key k : it->second)
        previous_[Index(k)] = previous_[Index(k)] || held_[Index(k)];
}

std::vector<Key> Input::HeldKeys() const
{
    // Read after hiding and chord splitting, so a control just heard or a Back still waiting for
    // its partner is left out.
    std::vector<Key> out;
    for (std::size_t i = 1; i < kKeys; ++i)
        if (held_[i])
            out.push_back(static_cast<Key>(i));
    return out;
}

void Input::SetCursorVisible(bool visible)
{
    if (cursorVisible_ == visible)
        return;
    cursorVisible_ = visible;
    // Called only on a real change, with both flags, so the receiver needs to keep neither.
    if (onCursorChanged)
        onCursorChanged(cursorVisible_, cursorLocked_);
}

void Input::SetCursorLocked(bool locked)
{
    if (cursorLocked_ == locked)
        return;
    cursorLocked_ = locked;
    if (onCursorChanged)
        onCursorChanged(cursorVisible_, cursorLocked_);
}

void Input::SetDeviceKey(Key key, bool down)
{
    // Stored for the next NewFrame, so what the game reads does not change in the middle of a
    // frame. None and Count name no control and are ignored.
    if (key != Key::None && key != Key::Count)
        device_[Index(key)] = down;
}

void Input::SetDeviceAxis(const std::string& axis, float value)
{
    // Zero is stored as no entry, which NewFrame treats the same, so the map holds only axes in
    // use.
    if (value == 0)
        deviceAxes_.erase(axis);
    else
        deviceAxes_[axis] = value;
}

void Input::SetPadSticks(int pad, Vec2 left, Vec2 right)
{
    // Kept raw: the dead zone is applied in NewFrame, so a changed setting acts on a stick already
    // pushed.
    pads_[pad] = {left, right};
}

void Input::RemovePad(int pad)
{
    // Without this, the last position of a pad that is gone would keep moving the player.
    pads_.erase(pad);
}

void Input::Rumble(float low, float high, float seconds)
{
    if (!gamepad_.rumble || !onRumble)
        return;
    // Strengths are brought into 0 to 1, with NaN and infinities as 0. A duration that is not
    // positive and finite cancels the call, and longer ones are cut to 10 seconds.
    auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    if (!std::isfinite(seconds) || !(seconds > 0))
        return;
    onRumble(unit(low), unit(high), std::min(seconds, 10.0f));
}

void Input::SetVirtualKey(Key key, bool held)
{
    // Kept apart from the device keys, so letting go of a virtual key does not release the same
    // key held on a device.
    if (key != Key::None && key != Key::Count)
        virtual_[Index(key)] = held;
}

void Input::SetVirtualAxis(const std::string& axis, float value)
{
    if (value == 0)
        virtualAxes_.erase(axis);
    else
        virtualAxes_[axis] = value;
}

void Input::SetTouches(std::vector<Touch> touches)
{
    // The first touch switches touch mode on; an empty list, with all fingers lifted, does not
    // switch it off.
    if (!touches.empty())
        touchMode_ = true;
    touches_ = std::move(touches);
}

void Input::ReleaseAll()
{
    // Clears what the devices report but not held_, so the next NewFrame still sees those keys as
    // held before and now up.
    device_.fill(false);
    virtual_.fill(false);
    deviceAxes_.clear();
    virtualAxes_.clear();
    pads_.clear();
    // A Back or Start still waiting for its partner is dropped, not counted as a press.
    chordPress_.fill(ChordPress::Up);
    look_.Reset();
    lastPointer_ = Vec2(0);
}

float Input::KeyAxis(const InputBindings::Axis& a) const
{
    float v = 0;
    for (Key k : a.positive)
        if (held_[Index(k)]) {
            // Each side counts once: D and Right together give 1, not 2, and D with A gives 0.
            v += 1;
            break;
        }
    for (Key k : a.negative)
        if (held_[Index(k)]) {
            v -= 1;
            break;
        }
    return v;
}

void Input::NewFrame(std::uint64_t frame, float realSeconds)
{
    // Must come before held_ is refilled. It copies the state after hiding and chord splitting, so
    // presses are judged by what the game saw last frame.
    previous_ = held_;
    axes_.clear();
    padMove_ = Vec2(0);
    // The weapon buttons turn the weapons as the wheel does: one notch each time one goes down.
    auto weaponNotches = [this] {
        // Needs the final held_ of this frame, so it is called only after SplitChord. Both buttons
        // pressed on one frame cancel out.
        return (GetButtonDown("NextWeapon") ? kButtonNotch : 0.0f) -
               (GetButtonDown("PreviousWeapon") ? kButtonNotch : 0.0f);
    };

    if (script_) {
        InputScript::Frame f = script_->At(frame);
        // With a script, device and virtual keys are left out altogether, but the script's keys
        // still pass through HideHeard and SplitChord as real ones do.
        held_.fill(false);
        for (Key k : f.held)
            held_[Index(k)] = true;
        HideHeard();
        SplitChord(realSeconds);
        for (auto& [name, axis] : bindings_.axes)
            axes_[name] = KeyAxis(axis);
        if (float notches = weaponNotches(); notches != 0)
            axes_["Mouse ScrollWheel"] = notches;
        // Comes last and replaces instead of adding: a scripted "Horizontal" of -1 wins over a
        // scripted D.
        for (auto& [name, v] : f.axes)
            axes_[name] = v;
    } else {
        for (std::size_t i = 0; i < kKeys; ++i)
            held_[i] = device_[i] || virtual_[i];
        HideHeard();
        SplitChord(realSeconds);
        Vec2 move(0), look(0);
        for (const auto& [pad, sticks] : pads_) {
            // The sticks of all pads are summed, so opposite pushes on two pads cancel out.
            move += StickDeadZone(sticks.left, gamepad_.deadZone);
            look += StickDeadZone(sticks.right, gamepad_.deadZone);
        }
        move = glm::clamp(move, Vec2(-1), Vec2(1));
        padMove_ = move;
        // Shortened as a whole and not axis by axis, so two pads pushed together keep their
        // direction and turn no faster than one.
        if (glm::length(look) > 1)
            look = glm::normalize(look);
        for (auto& [name, axis] : bindings_.axes) {
            float v = KeyAxis(axis);
            if (auto d = deviceAxes_.find(name); d != deviceAxes_.end())
                v += d->second;
            if (auto d = virtualAxes_.find(name); d != virtualAxes_.end())
                v += d->second;
            axes_[name] = std::clamp(v, -1.0f, 1.0f);
        }
        // The stick is added to the clamped key value and the sum clamped again: D with the stick
        // at -0.4 gives 0.6, and D with 0.5 stays at 1.
        axes_["Horizontal"] = std::clamp(axes_["Horizontal"] + move.x, -1.0f, 1.0f);
        axes_["Vertical"] = std::clamp(axes_["Vertical"] + move.y, -1.0f, 1.0f);
        const Vec2 turn = look_.Step(look, realSeconds, gamepad_);
        Vec2 pointer = pointerDelta_;
        // Averages this frame's movement with the last one's. A single move of 10 comes out as 5
        // and then 5, so its total is kept; that requires lastPointer_ to hold the raw movement,
        // not the average.
        if (mouseLook_.smoothing)
            pointer = (pointer + lastPointer_) * 0.5f;
        lastPointer_ = pointerDelta_;
        const float degrees = bindings_.mouseSensitivity * mouseLook_.sensitivity;
        // The two settings cancel when both are on. The sign applies to the pointer alone, as Step
        // has already inverted the stick by the gamepad's own option.
        const float sign = bindings_.invertY != mouseLook_.invertY ? -1.0f : 1.0f;
        float mx = pointer.x * degrees + virtualLook_.x + turn.x;
        float my = -pointer.y * degrees * sign + virtualLook_.y + turn.y;
        if (auto d = deviceAxes_.find("Mouse X"); d != deviceAxes_.end())
            mx += d->second;
        if (auto d = deviceAxes_.find("Mouse Y"); d != deviceAxes_.end())
            my += d->second;
        axes_["Mouse X"] = mx;
        axes_["Mouse Y"] = my;
        axes_["Mouse ScrollWheel"] = wheel_ * bindings_.wheelScale + weaponNotches();
    }
    // These add up between frames and are spent once. They are cleared in scripted frames too, or
    // the movement gathered meanwhile would arrive in one jump after the script.
    pointerDelta_ = Vec2(0);
    virtualLook_ = Vec2(0);
    wheel_ = 0;

    if (recorder_) {
        std::map<std::string, float> recorded;
        for (auto& [name, v] : axes_) {
            if (v == 0)
                continue;
            auto b = bindings_.axes.find(name);
            // With D held, "Horizontal" is 1 and is left out, since playback derives it from the
            // key. A stick at half gives 0.5 against a key value of 0 and is recorded.
            if (b != bindings_.axes.end() && std::abs(KeyAxis(b->second) - v) < 1e-6f)
                continue; // follows from the keys held, which are recorded already
            recorded[name] = v;
        }
        // What the devices held, the control heard while listening too: played back, the
        // recording rebinds as the run did.
        std::vector<Key> held;
        // unhidden_ also dates from before SplitChord, so Back and Start are recorded as held and
        // playback splits them again.
        for (std::size_t i = 1; i < kKeys; ++i)
            if (unhidden_[i])
                held.push_back(static_cast<Key>(i));
        recorder_->Record(frame, held, recorded);
    }
}

} // namespace fs
