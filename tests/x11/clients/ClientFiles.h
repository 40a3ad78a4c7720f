// How the X11 test clients hand their state to the tests: whole files replaced by a rename, so
// a reader never sees half of one.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <string>

inline void writeAtomically(const std::string& path, const std::string& contents) {
    const std::string temporary = path + ".tmp";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (!file) {
        perror(temporary.c_str());
        exit(1);
    }
    fwrite(contents.data(), 1, contents.size(), file);
    fclose(file);
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        perror(path.c_str());
        exit(1);
    }
}
