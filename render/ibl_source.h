// Where the lighting maps of a load came from, for progress lines.
#pragma once

enum class IblSource {
    Cache,     // a whole entry was read
    Drawn,     // there was no entry; they were drawn and stored
    Replaced,  // the entry was damaged or truncated; they were drawn and the entry replaced
    Unstored,  // they were drawn but could not be stored (the warning says why)
};

// "read from the cache", "drawn and stored" …, for progress lines.
const char* iblSourceText(IblSource source);
