#include "app/driver/qbxwdm.h"

#include "gui/platform/dynamic_library.h"

namespace LLQBXWDM {

TGetNumCards GetNumCards = nullptr;
TQueryCardInfo QueryCardInfo = nullptr;
TQueryBARBase QueryBARBase = nullptr;
TWaitForIRQ WaitForIRQ = nullptr;
TCOSWaitForIRQ COSWaitForIRQ = nullptr;
TWDGHandleIRQ WDGHandleIRQ = nullptr;
TAbortRequest AbortRequest = nullptr;
TCloseCard CloseCard = nullptr;
TWDGInit WDGInit = nullptr;
TWDGSetTimeout WDGSetTimeout = nullptr;
TWDGSetResetDuration WDGSetResetDuration = nullptr;
TWDGPet WDGPet = nullptr;
TWDGReadTemp WDGReadTemp = nullptr;
TWDGReadStatus WDGReadStatus = nullptr;
TWDGStart WDGStart = nullptr;
TWDGStop WDGStop = nullptr;
TEmergencyReboot EmergencyReboot = nullptr;
TInPortB InPortB = nullptr;
TOutPortB OutPortB = nullptr;
TInPort InPort = nullptr;
TOutPort OutPort = nullptr;
TInPortL InPortL = nullptr;
TOutPortL OutPortL = nullptr;
TInPortDWord InPortDWord = nullptr;
TOutPortDWord OutPortDWord = nullptr;
TRelInPortB RelInPortB = nullptr;
TRelOutPortB RelOutPortB = nullptr;
TRelInPort RelInPort = nullptr;
TRelOutPort RelOutPort = nullptr;
TRelInPortL RelInPortL = nullptr;
TRelOutPortL RelOutPortL = nullptr;
TRelInPortDWord RelInPortDWord = nullptr;
TRelOutPortDWord RelOutPortDWord = nullptr;

bool DriverAvailable = false;

namespace {

// Looks the name up and stores what the library gives, null included, in the
// reference of that entry point's own type. Returns whether it was found.
template <typename TEntry>
bool Bind(platform::DynamicLibrary library, TEntry& reference, const char* name) {
  reference = reinterpret_cast<TEntry>(platform::FindEntryPoint(library, name));
  return reference != nullptr;
}

}  // namespace

void LoadDriverLibrary() {
  if (DriverAvailable) return;

  // NOTE: the bare name, so that the system's library search decides where the
  // driver lives. The handle is never freed: the references point into the
  // library for as long as the program runs. While the binding is incomplete a
  // further call loads it again, which only counts one more use of the same
  // library.
  platform::DynamicLibrary library = platform::LoadDynamicLibrary("QBXWDM.dll");
  if (!library) return;

  // Every name is looked up even after one is missing, so that the rest are
  // bound all the same.
  bool all = true;
  all &= Bind(library, GetNumCards, "GetNumCards");
  all &= Bind(library, QueryCardInfo, "QueryCardInfo");
  all &= Bind(library, QueryBARBase, "QueryBARBase");
  all &= Bind(library, WaitForIRQ, "WaitForIRQ");
  all &= Bind(library, COSWaitForIRQ, "COSWaitForIRQ");
  all &= Bind(library, WDGHandleIRQ, "WDGHandleIRQ");
  all &= Bind(library, AbortRequest, "AbortRequest");
  all &= Bind(library, CloseCard, "CloseCard");
  all &= Bind(library, WDGInit, "WDGInit");
  all &= Bind(library, WDGSetTimeout, "WDGSetTimeout");
  all &= Bind(library, WDGSetResetDuration, "WDGSetResetDuration");
  all &= Bind(library, WDGPet, "WDGPet");
  all &= Bind(library, WDGReadTemp, "WDGReadTemp");
  all &= Bind(library, WDGReadStatus, "WDGReadStatus");
  all &= Bind(library, WDGStart, "WDGStart");
  all &= Bind(library, WDGStop, "WDGStop");
  all &= Bind(library, EmergencyReboot, "EmergencyReboot");
  all &= Bind(library, InPortB, "InPortB");
  all &= Bind(library, OutPortB, "OutPortB");
  all &= Bind(library, InPort, "InPort");
  all &= Bind(library, OutPort, "OutPort");
  all &= Bind(library, InPortL, "InPortL");
  all &= Bind(library, OutPortL, "OutPortL");
  all &= Bind(library, InPortDWord, "InPortDWord");
  all &= Bind(library, OutPortDWord, "OutPortDWord");
  all &= Bind(library, RelInPortB, "RelInPortB");
  all &= Bind(library, RelOutPortB, "RelOutPortB");
  all &= Bind(library, RelInPort, "RelInPort");
  all &= Bind(library, RelOutPort, "RelOutPort");
  all &= Bind(library, RelInPortL, "RelInPortL");
  all &= Bind(library, RelOutPortL, "RelOutPortL");
  all &= Bind(library, RelInPortDWord, "RelInPortDWord");
  all &= Bind(library, RelOutPortDWord, "RelOutPortDWord");
  DriverAvailable = all;
}

std::int32_t SafeGetNumCards() {
  // NOTE: with the library absent, or lacking this one name, there is no count
  // to ask for; that is the same as no card.
  if (!GetNumCards) return 0;
  return GetNumCards();
}

}  // namespace LLQBXWDM
