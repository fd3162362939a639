/*
 * Builds the four leading rows once and hands every caller the same table.
 */
#include "modules/NewSoundRows.h"

namespace tulvex
{

const ParameterRows& newSoundSharedRows()
{
    // A function-local static, made on the first call and returned by reference from then on.
    static const ParameterRows rows {
        knobRow (".coarse", "Frequency", 27.5f, 7040.0f, 261.6256f, 261.6256f), // Hz
        knobRow (".fine", "Fine", -1.0f, 1.0f, 0.0f),                           // semitones
        intRow (".transpose", "Transpose", -36, 36, 0),                         // semitones
        knobRow (".level", "Level", 0.0f, 10.0f, 7.0f),
    };
    return rows;
}

} // namespace tulvex
