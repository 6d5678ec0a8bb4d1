#pragma once
// What the dialogue sees of a solve: an observer called with each progress
// step and each tableau to be shown. The engine itself writes nothing.

#include "lad/lad_types.h"

enum class LpEvent {
    Progress,  // tableau `tableau_number` has been computed
    Display    // tableau `tableau_number` is to be shown (the first or the optimal one)
};

struct LpObserver {
    void (*event)(void* context, LpEvent event, const LpTableau& tableau,
                  int tableau_number) = nullptr;
    void* context = nullptr;
};

inline void notify(const LpObserver& observer, LpEvent event, const LpTableau& tableau,
                   int tableau_number)
{
    if (observer.event != nullptr) observer.event(observer.context, event, tableau, tableau_number);
}
