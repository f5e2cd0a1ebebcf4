// A small door class of 174 bytes with every kind of listing line and report
// the decompile tool gives, and the listing it gives: the fixture of the
// class listing stage and of z4dec's end-to-end tests.
#pragma once

#include <string>

#include "class_builder.h"

namespace z4test {

std::string doorClass();
// Its builder, for classes made from it (a slot set, an instruction more).
ClassBuilder doorClassBuilder();

// The listing of doorClass(): the jumps with no string between them and
// their target, and the zero offset, are left out; the jump past the end is
// retyped 8.
extern const std::string kDoorListing;

}  // namespace z4test
