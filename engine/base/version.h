// The version text of the report's first line, the exports' generator and
// --version, from project(Dovi VERSION ...) through the generated header.
#ifndef DOVI_ENGINE_BASE_VERSION_H
#define DOVI_ENGINE_BASE_VERSION_H

#include "dovi_version.h"

inline constexpr char kDoviVersion[] = DOVI_VERSION;

#endif  // DOVI_ENGINE_BASE_VERSION_H
