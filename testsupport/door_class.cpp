#include "door_class.h"

#include "class_builder.h"

namespace z4test {

std::string doorClass() { return doorClassBuilder().build(); }

ClassBuilder doorClassBuilder() {
  ClassBuilder builder;
  builder
      .routineStart()    // 0080
      .jump52(0x0010)    // 0082: over the string
      .string("Hello")   // 0085
      .routineStart(1)   // 008E
      .call(0x44, 0x8E)  // 0090
      .jump51(0xFFED)    // 0095: back over the string
      .jump52(0x0005)    // 0098: over nothing
      .jump52(0x0000)    // 009B: zero offset
      .raw({0x04})       // 009E: unrecognised
      .jump52(0x7000);   // 009F: past the end of the class
  return builder;
}

const std::string kDoorListing =
    "01|0080|0080\n"
    "03|0082|0010\n"
    "02|0085|0005|Hello\n"
    "01|008E|008E\n"
    "05|0090|0044:008E\n"
    "04|0095|FFED\n"
    "08|009F|7000\n";

}  // namespace z4test
