#pragma once
// How the enemy behaviour's run-time state shows in the state dump and the inspector: the current
// state by name, each state object with its own fields. None of it is level data, and none of it
// is copied with a template: every enemy makes its own states when it is created.

#include "engine/core/FieldCodecs.h"
#include "game/enemies/IEnemyAI.h"

#include <memory>
#include <string>
#include <type_traits>

/// "Patrol", "Alert", "Chase", "Attack", or "" for none.
std::string EnemyStateName(const IEnemyAI* state);

namespace fs {

template <> struct FieldCodec<IEnemyAI*>
{
    static bool Read(const Json&, IEnemyAI*&, ReadContext& ctx)
    {
        return ctx.Error("the current state is set when the enemy starts, not by the level");
    }
    static void Write(const IEnemyAI* state, Json& out, WriteContext&)
    {
        WriteText(EnemyStateName(state), out);
    }
    static void Copy(IEnemyAI*&, IEnemyAI* const&, CopyContext&) {}
};

template <class S> struct FieldCodec<std::unique_ptr<S>, std::enable_if_t<std::is_base_of_v<IEnemyAI, S>>>
{
    static bool Read(const Json&, std::unique_ptr<S>&, ReadContext& ctx)
    {
        return ctx.Error("the states are made when the enemy is created, not by the level");
    }
    static void Write(const std::unique_ptr<S>& state, Json& out, WriteContext& ctx)
    {
        if (state)
            WriteRecordFields(state.get(), TypeOf<S>(), out, ctx);
        else
            WriteNull(out);
    }
    static void Copy(std::unique_ptr<S>&, const std::unique_ptr<S>&, CopyContext&) {}
};

} // namespace fs
