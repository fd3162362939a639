#pragma once

#include "library/PatchEntry.h"

class TulvexProcessor;

namespace tulvex
{

// Loads one library row as one undoable edit: a file row restores its file (refused, with nothing
// changed, when it does not parse or its root is not "PARAMS"), a factory row loads that factory
// patch. Both record the row as the state's "libraryFile" and "libraryCollection". Without
// `loadWithSavedLook` a file row keeps the current panel finish and cable style.
bool loadLibraryEntry (TulvexProcessor& processor, const vorn::PatchEntry& row, bool loadWithSavedLook);

// What the browser and the stepping buttons show when a load is refused.
inline const char* const patchLoadFailedStatus = "Could not load this patch. Your current patch is still open.";
inline const char* const patchLoadFailedTitle = "Patch could not be loaded";
inline const char* const patchLoadFailedMessage = "The saved patch is unreadable. Your current patch is still open.";

} // namespace tulvex
