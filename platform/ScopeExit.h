#pragma once
// Runs an action when the scope it guards is left, by return or by a throw:
// the one way the program undoes or announces something "however it ends".

#include <utility>

namespace plat {

template <class Action>
class ScopeExit {
public:
    explicit ScopeExit(Action action) : action(std::move(action)) {}
    ~ScopeExit() { action(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action action;
};

} // namespace plat
