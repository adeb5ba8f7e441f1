#include "runtime/registry.h"

#include <gtest/gtest.h>

#include "runtime/catalogues.h"
#include "runtime_fixture.h"

namespace mv {
namespace {

using test::RuntimeTest;

using RegistryTest = RuntimeTest;

TEST_F(RegistryTest, TheLaterRegistrationWinsAndKeepsItsSize) {
  uint8_t first[2] = {};
  uint8_t second[6] = {};
  uint8_t other[1] = {};
  SetModuleName("MORVANEL");
  RegisterVar(first, sizeof first, "SBR");
  RegisterVar(other, sizeof other, "CH");
  RegisterVar(second, sizeof second, "SBR");
  EXPECT_EQ(AddrL("SBR"), second);
  EXPECT_EQ(LookupVar("SBR").size, 6);
  EXPECT_EQ(AddrL("CH"), other);
  EXPECT_EQ(LookupVar("CH").size, 1);
  EXPECT_EQ(VarRegistry.Count(), 3);
}

TEST_F(RegistryTest, UnregisteredNameIsAFatalStop) {
  uint8_t sbr[2] = {};
  for (const char* name : {"sbr", "SBR ", "", "X"}) {
    SCOPED_TRACE(name);
    printed.clear();
    printed_colours.clear();
    bool returned = false;
    const int code = run([&] {
      SetModuleName("MORVANEL");
      RegisterVar(sbr, sizeof sbr, "SBR");
      AddrL(name);
      returned = true;
    });
    EXPECT_FALSE(returned);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(printed, "Internal Error - bad address in AddrL\n\r");
    EXPECT_EQ(printed_colours, std::vector<uint8_t>(printed.size(), 12));
  }
}

TEST_F(RegistryTest, NamesKeepTheirFull255Characters) {
  uint8_t a[2] = {}, b[2] = {};
  const std::string long_a = std::string(254, 'N') + "A";
  const std::string long_b = std::string(254, 'N') + "B";
  SetModuleName("MORVANEL");
  RegisterVar(a, 2, long_a);
  RegisterVar(b, 2, long_b);
  EXPECT_EQ(AddrL(long_a), a);
  EXPECT_EQ(AddrL(long_b), b);
}

TEST_F(RegistryTest, ModuleNameIsCutToEightCharacters) {
  SetModuleName("MORVANELXY");
  EXPECT_EQ(ModuleName, "MORVANEL");
  ModuleDir = "C:\\LESSONS\\";
  EXPECT_EQ(ModuleFileName(".dtf"), "C:\\LESSONS\\MORVANEL.dtf");
  SetModuleName("POND");
  EXPECT_EQ(ModuleName, "POND");
}

}  // namespace
}  // namespace mv
