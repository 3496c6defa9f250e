// src/main/base, what everything stands on: Error below, the logger (logger) and whole-file
// reads (file_bytes).
// Layer: the floor (src/main/base, store, scene, music), with no GPU and no window. base includes
// nothing of ours; the rest of the floor stands on it. Checked by cmake/check_layers.cmake.
//
// Error: how the floor, the engine and the export report a failure. The message is the exact
// text the user sees; whoever throws names what failed (the asset, the scene path, the step).
// None of them ends the process: the shell catches what reaches it, prints the message and ends
// the program the way its mode asks (main.cpp), so every owner on the way up is released.
// ContentError (content_error.h) is the kind an author can mend while authoring.
#pragma once

#include <stdexcept>

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
