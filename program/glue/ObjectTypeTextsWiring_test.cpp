// The object cards name a map object's type from the type tables once the
// program's texts are installed.
#include "program/glue/ObjectTypeTextsWiring.h"

#include <gtest/gtest.h>

#include "base/testing/Printers.h"

namespace program {
namespace {

TEST(ProgramObjectTypeTexts, TheCardsNameTypesFromTheTables) {
    screens::ObjectTypeTexts::install(&ProgramObjectTypeTexts::instance());
    screens::ObjectTypeTexts& texts = screens::ObjectTypeTexts::current();
    EXPECT_EQ(os::testing::toUtf8(texts.typeName(0, 0x2A00, false, 0)), "Dining");
    EXPECT_EQ(os::testing::toUtf8(texts.typeName(0, 0x1A05, false, 0)), "Daybeacon, green square");
    EXPECT_TRUE(texts.typeName(7, 0x2A00, false, 0).isEmpty()) << "no kind of that number";
    screens::ObjectTypeTexts::install(nullptr);
}

}  // namespace
}  // namespace program
