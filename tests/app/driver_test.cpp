// The driver binding against stand-in driver libraries (fake_qbxwdm.cpp), and
// the loading service beneath it.
//
// The binding loads "QBXWDM.dll" by its bare name, and the system's library
// search reads LD_LIBRARY_PATH only when a process starts; a library once
// loaded also stays for the rest of the process. So each binding case runs in
// a fresh child process (a death test in the "threadsafe" style, which starts
// the test program anew) whose LD_LIBRARY_PATH names one folder of stand-ins.
// The child reports what it saw on one line, and the parent matches that line.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "app/driver/qbxwdm.h"
#include "gui/platform/dynamic_library.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFakes = FAKE_QBXWDM_DIR;

// Every entry point: the name the library exports, and the binding's reference
// of that name as an address.
struct TEntry {
  const char* Name;
  void* (*Reference)();
};
#define ENTRY(name) TEntry{#name, [] { return std::bit_cast<void*>(LLQBXWDM::name); }}
const TEntry kEntries[] = {
    ENTRY(GetNumCards),     ENTRY(QueryCardInfo),  ENTRY(QueryBARBase),        ENTRY(WaitForIRQ),
    ENTRY(COSWaitForIRQ),   ENTRY(WDGHandleIRQ),   ENTRY(AbortRequest),        ENTRY(CloseCard),
    ENTRY(WDGInit),         ENTRY(WDGSetTimeout),  ENTRY(WDGSetResetDuration), ENTRY(WDGPet),
    ENTRY(WDGReadTemp),     ENTRY(WDGReadStatus),  ENTRY(WDGStart),            ENTRY(WDGStop),
    ENTRY(EmergencyReboot), ENTRY(InPortB),        ENTRY(OutPortB),            ENTRY(InPort),
    ENTRY(OutPort),         ENTRY(InPortL),        ENTRY(OutPortL),            ENTRY(InPortDWord),
    ENTRY(OutPortDWord),    ENTRY(RelInPortB),     ENTRY(RelOutPortB),         ENTRY(RelInPort),
    ENTRY(RelOutPort),      ENTRY(RelInPortL),     ENTRY(RelOutPortL),         ENTRY(RelInPortDWord),
    ENTRY(RelOutPortDWord),
};
#undef ENTRY
static_assert(std::size(kEntries) == 33);

// Sets an environment variable for the life of the object; children started
// meanwhile inherit it.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const std::string& value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    setenv(name, value.c_str(), 1);
  }
  ~TScopedEnv() {
    if (FOld) setenv(FName, FOld->c_str(), 1);
    else unsetenv(FName);
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

// A handle on the library the process already has under the driver's name, or
// null. It counts as one more load, to be given back with dlclose.
void* LoadedDriver() { return dlopen("QBXWDM.dll", RTLD_NOW | RTLD_NOLOAD); }

// How many loads of the driver library the process holds, found by giving them
// back one by one until the library is gone. Only for a child about to exit:
// afterwards the binding's references point nowhere.
int GiveBackAllLoads() {
  int loads = 0;
  while (void* probe = LoadedDriver()) {
    dlclose(probe);
    dlclose(probe);
    if (++loads > 100) break;
  }
  return loads;
}

struct TBindingCase {
  const char* Name;
  const char* Folder;       // the child's LD_LIBRARY_PATH, under the stand-ins' folder
  int Calls;                // how many times LoadDriverLibrary runs
  bool InstallAfterFirst;   // the complete stand-in appears in Folder after the first call
  std::string Expected;     // the child's report
};

void PrintTo(const TBindingCase& c, std::ostream* os) { *os << c.Name; }

// Runs the case in this (child) process, reports on stderr and exits.
[[noreturn]] void RunAndReport(const TBindingCase& c) {
  std::string available;
  for (int call = 0; call < c.Calls; ++call) {
    if (call == 1 && c.InstallAfterFirst)
      fs::copy_file(kFakes / "complete" / "QBXWDM.dll", kFakes / c.Folder / "QBXWDM.dll");
    LLQBXWDM::LoadDriverLibrary();
    available += (call ? "," : "") + std::to_string(LLQBXWDM::DriverAvailable);
  }
  const int cards = LLQBXWDM::SafeGetNumCards();

  std::string unbound, misbound;
  int unboundCount = 0;
  void* library = LoadedDriver();
  for (const TEntry& e : kEntries) {
    void* bound = e.Reference();
    if (!bound) {
      unbound += (unboundCount++ ? "," : "") + std::string(e.Name);
    } else if (!library || bound != dlsym(library, e.Name)) {
      misbound += (misbound.empty() ? "" : ",") + std::string(e.Name);
    }
  }
  if (library) dlclose(library);
  if (unboundCount == 0) unbound = "none";
  if (unboundCount == 33) unbound = "all";
  if (misbound.empty()) misbound = "none";

  std::fprintf(stderr, "available=%s; cards=%d; unbound=%s; misbound=%s; loads=%d;\n", available.c_str(), cards,
               unbound.c_str(), misbound.c_str(), GiveBackAllLoads());
  std::exit(0);
}

class DriverBindingDeathTest : public testing::TestWithParam<TBindingCase> {
 protected:
  // NOTE: the "fast" style only forks, and a forked child keeps its parent's
  // library search path; "threadsafe" starts the program again.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(DriverBindingDeathTest, LoadsBindsAndCounts) {
  const TBindingCase& c = GetParam();
  const fs::path folder = kFakes / c.Folder;
  fs::create_directories(folder);
  if (c.InstallAfterFirst) fs::remove(folder / "QBXWDM.dll");
  TScopedEnv path("LD_LIBRARY_PATH", folder.string());
  EXPECT_EXIT(RunAndReport(c), testing::ExitedWithCode(0), c.Expected);
  if (c.InstallAfterFirst) fs::remove(folder / "QBXWDM.dll");
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, DriverBindingDeathTest,
    testing::Values(
        // All 33 found; the count is the library's. Later calls do not load it again.
        TBindingCase{"Complete", "complete", 3, false,
                     "available=1,1,1; cards=3; unbound=none; misbound=none; loads=1;"},
        // One name missing: the other 32 are bound, GetNumCards still counts, and
        // every call loads the library again without undoing the earlier loads.
        TBindingCase{"WithoutWDGStop", "without_WDGStop", 3, false,
                     "available=0,0,0; cards=2; unbound=WDGStop; misbound=none; loads=3;"},
        // GetNumCards itself missing: no count to ask for is no card.
        TBindingCase{"WithoutGetNumCards", "without_GetNumCards", 1, false,
                     "available=0; cards=0; unbound=GetNumCards; misbound=none; loads=1;"},
        // Nothing to find: nothing bound, no card, no crash.
        TBindingCase{"Absent", "absent", 3, false, "available=0,0,0; cards=0; unbound=all; misbound=none; loads=0;"},
        // A library that cannot resolve what it needs is refused at load time,
        // not when GetNumCards is called.
        TBindingCase{"Unresolvable", "unresolved", 2, false,
                     "available=0,0; cards=0; unbound=all; misbound=none; loads=0;"},
        // Absent at the first call, there at the second: each call searches again.
        TBindingCase{"ArrivesLater", "arrives_later", 3, true,
                     "available=0,1,1; cards=3; unbound=none; misbound=none; loads=1;"}),
    [](const testing::TestParamInfo<TBindingCase>& info) { return std::string(info.param.Name); });

// Nothing is loaded in this process until a test asks, so the binding is in its
// starting state.
TEST(DriverBindingTest, StartsUnboundAndCountsNoCard) {
  ASSERT_EQ(LoadedDriver(), nullptr);
  EXPECT_FALSE(LLQBXWDM::DriverAvailable);
  for (const TEntry& e : kEntries) EXPECT_EQ(e.Reference(), nullptr) << e.Name;
  EXPECT_EQ(LLQBXWDM::SafeGetNumCards(), 0);
}

// The loading service itself, on the complete stand-in opened by its path. Each
// test gives back what it loads, so the process holds no driver library after.
class DynamicLibraryTest : public testing::Test {
 protected:
  const std::string FPath = (kFakes / "complete" / "QBXWDM.dll").string();
  void TearDown() override { EXPECT_EQ(dlopen(FPath.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded"; }
};

TEST_F(DynamicLibraryTest, FindsEntryPointsOnlyInTheLoadedLibrary) {
  platform::DynamicLibrary library = platform::LoadDynamicLibrary(FPath);
  ASSERT_NE(library, nullptr) << platform::DynamicLibraryError();
  EXPECT_EQ(platform::DynamicLibraryError(), "");

  auto count = reinterpret_cast<LLQBXWDM::TGetNumCards>(platform::FindEntryPoint(library, "GetNumCards"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count(), 3);
  EXPECT_EQ(platform::DynamicLibraryError(), "");

  EXPECT_EQ(platform::FindEntryPoint(library, "NoSuchEntryPoint"), nullptr);
  EXPECT_NE(platform::DynamicLibraryError().find("NoSuchEntryPoint"), std::string::npos)
      << platform::DynamicLibraryError();
  // Names are exact: letter case counts.
  EXPECT_EQ(platform::FindEntryPoint(library, "getnumcards"), nullptr);
  // The library's exports stay its own: they answer no search of the program.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "GetNumCards"), nullptr);

  platform::FreeDynamicLibrary(library);
  EXPECT_EQ(platform::DynamicLibraryError(), "");
}

TEST_F(DynamicLibraryTest, EachLoadNeedsItsOwnFree) {
  platform::DynamicLibrary first = platform::LoadDynamicLibrary(FPath);
  platform::DynamicLibrary second = platform::LoadDynamicLibrary(FPath);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first);
  platform::FreeDynamicLibrary(first);
  void* still = dlopen(FPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(still, nullptr) << "one free undid both loads";
  if (still) dlclose(still);
  platform::FreeDynamicLibrary(second);
}

TEST_F(DynamicLibraryTest, MissingLibraryLoadsNothingAndSaysWhy) {
  for (const std::string& name : {std::string("QBXWDM-not-installed.dll"), (kFakes / "nowhere" / "QBXWDM.dll").string()}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(platform::LoadDynamicLibrary(name), nullptr);
    EXPECT_NE(platform::DynamicLibraryError().find(name), std::string::npos) << platform::DynamicLibraryError();
  }
  // No library has no entry points, not even ones the program itself has.
  EXPECT_NE(dlsym(RTLD_DEFAULT, "malloc"), nullptr);
  EXPECT_EQ(platform::FindEntryPoint(nullptr, "malloc"), nullptr);
  EXPECT_NE(platform::DynamicLibraryError(), "");
  platform::FreeDynamicLibrary(nullptr);
  EXPECT_EQ(platform::DynamicLibraryError(), "");
}

}  // namespace
