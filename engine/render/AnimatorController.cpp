/*
 * Registers the fields of the animator data types and answers name lookups on a controller.
 * States, parameters and transitions refer to one another by name, so FindState and FindParameter
 * turn a name into an index with a linear search. DefaultStateIndex and Problems build on those
 * lookups: the first always settles on a usable index if there is one, the second lists broken
 * references as text without changing the controller.
 */
#include "engine/render/RenderComponents.h"

#include <cmath>
#include <set>

namespace fs {

void AnimatorState::Describe(TypeInfo<AnimatorState>& t)
{
    t.Field("name", &AnimatorState::name)
        .Field("frames", &AnimatorState::frames)
        .Field("fps", &AnimatorState::fps)
        .Field("loop", &AnimatorState::loop)
        .Field("next", &AnimatorState::next);
}

void AnimatorParameter::Describe(TypeInfo<AnimatorParameter>& t)
{
    t.Field("name", &AnimatorParameter::name).Field("value", &AnimatorParameter::value);
}

void AnimatorTransition::Describe(TypeInfo<AnimatorTransition>& t)
{
    t.Field("from", &AnimatorTransition::from)
        .Field("to", &AnimatorTransition::to)
        .Field("parameter", &AnimatorTransition::parameter)
        .Field("value", &AnimatorTransition::value);
}

void AnimatorController::Describe(TypeInfo<AnimatorController>& t)
{
    t.Field("states", &AnimatorController::states)
        .Field("defaultState", &AnimatorController::defaultState)
        .Field("parameters", &AnimatorController::parameters)
        .Field("transitions", &AnimatorController::transitions);
}

// The first match wins, so when two states share a name the later one cannot be reached by name.
// -1 means no match.
int AnimatorController::FindState(std::string_view name) const
{
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view name) const
{
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int AnimatorController::DefaultStateIndex() const
{
    if (states.empty())
        return -1;
    // An empty defaultState picks state 0, and so does a name that matches nothing, which leaves
    // -1 for a controller without states. With states "idle" and "run", defaultState "run" gives 1
    // and "fly" gives 0.
    int index = defaultState.empty() ? 0 : FindState(defaultState);
    return index < 0 ? 0 : index;
}

std::vector<std::string> AnimatorController::Problems() const
{
    std::vector<std::string> problems;
    auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
    if (states.empty())
        problems.push_back("there are no states");
    std::set<std::string> names;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const AnimatorState& s = states[i];
        // A nameless state is identified by its index instead, so the messages below can still
        // point to it.
        std::string which = s.name.empty() ? "state " + std::to_string(i) : "state " + quoted(s.name);
        // Nameless states never enter the set, so two of them are not also reported as duplicates.
        // insert().second is false for a name already seen, so three states of one name give two
        // messages.
        if (s.name.empty())
            problems.push_back(which + " has no name");
        else if (!names.insert(s.name).second)
            problems.push_back("two states are named " + quoted(s.name));
        if (s.frames.empty())
            problems.push_back(which + " has no frames");
        for (std::size_t f = 0; f < s.frames.size(); ++f)
            if (!s.frames[f])
                problems.push_back(which + ": frame " + std::to_string(f) + " is empty");
        // The finite test is needed because infinity would pass the comparison with 0.
        if (!(std::isfinite(s.fps) && s.fps > 0))
            problems.push_back(which + ": fps must be larger than 0");
        // An empty next is valid and is not looked up.
        if (!s.next.empty() && FindState(s.next) < 0)
            problems.push_back(which + ": there is no next state " + quoted(s.next));
    }
    if (!defaultState.empty() && FindState(defaultState) < 0)
        problems.push_back("there is no default state " + quoted(defaultState));
    std::set<std::string> parameterNames;
    for (const AnimatorParameter& p : parameters) {
        if (p.name.empty())
            problems.push_back("a parameter has no name");
        else if (!parameterNames.insert(p.name).second)
            problems.push_back("two parameters are named " + quoted(p.name));
    }
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const AnimatorTransition& t = transitions[i];
        std::string which = "transition " + std::to_string(i);
        // Unlike next and defaultState, an empty name gets no exemption here: from, to and
        // parameter must each match an entry.
        if (FindState(t.from) < 0)
            problems.push_back(which + ": there is no state " + quoted(t.from) + " to go from");
        if (FindState(t.to) < 0)
            problems.push_back(which + ": there is no state " + quoted(t.to) + " to go to");
        if (FindParameter(t.parameter) < 0)
            problems.push_back(which + ": there is no parameter " + quoted(t.parameter));
    }
    return problems;
}

} // namespace fs
