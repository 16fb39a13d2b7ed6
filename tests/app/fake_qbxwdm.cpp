// A stand-in for the card maker's driver library, built as QBXWDM.dll for the
// driver binding tests. It exports the 33 entry points with the binding's
// signatures. GetNumCards reports FAKE_QBXWDM_CARDS cards; the rest do nothing.
// With FAKE_QBXWDM_UNRESOLVED it depends on a function that nothing provides.
//
// To build a library that lacks an entry point, the build defines that name
// as another one (e.g. WDGStop=WDGStop_left_out): the function then goes out
// under the other name, and the binding's lookup of the real name finds nothing.

#include <cstdint>
#include <type_traits>

#include "app/driver/qbxwdm.h"

#ifndef FAKE_QBXWDM_CARDS
#define FAKE_QBXWDM_CARDS 3
#endif

#ifdef FAKE_QBXWDM_UNRESOLVED
// A library that needs a function no other library provides: it cannot be
// loaded with all its references resolved.
extern "C" std::int32_t FakeQbxwdmHelperNobodyProvides();
#define FAKE_CARD_COUNT FakeQbxwdmHelperNobodyProvides()
#else
#define FAKE_CARD_COUNT FAKE_QBXWDM_CARDS
#endif

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

using std::int32_t, std::uint8_t, std::uint16_t, std::uint32_t;

FAKE_EXPORT int32_t GetNumCards() { return FAKE_CARD_COUNT; }
FAKE_EXPORT int32_t QueryCardInfo(int32_t, uint32_t*, uint32_t*) { return 0; }
FAKE_EXPORT uint32_t QueryBARBase(int32_t, int32_t) { return 0; }
FAKE_EXPORT int32_t WaitForIRQ(int32_t, uint32_t) { return 0; }
FAKE_EXPORT int32_t COSWaitForIRQ(int32_t, uint32_t, uint32_t*) { return 0; }
FAKE_EXPORT int32_t WDGHandleIRQ(int32_t, uint32_t) { return 0; }
FAKE_EXPORT void AbortRequest(int32_t) {}
FAKE_EXPORT void CloseCard(int32_t) {}
FAKE_EXPORT int32_t WDGInit(int32_t) { return 0; }
FAKE_EXPORT int32_t WDGSetTimeout(int32_t, uint32_t) { return 0; }
FAKE_EXPORT int32_t WDGSetResetDuration(int32_t, uint32_t) { return 0; }
FAKE_EXPORT void WDGPet(int32_t) {}
FAKE_EXPORT int32_t WDGReadTemp(int32_t) { return 0; }
FAKE_EXPORT uint32_t WDGReadStatus(int32_t) { return 0; }
FAKE_EXPORT void WDGStart(int32_t) {}
FAKE_EXPORT void WDGStop(int32_t) {}
FAKE_EXPORT void EmergencyReboot(int32_t) {}
FAKE_EXPORT uint8_t InPortB(uint32_t) { return 0; }
FAKE_EXPORT void OutPortB(uint32_t, uint8_t) {}
FAKE_EXPORT uint16_t InPort(uint32_t) { return 0; }
FAKE_EXPORT void OutPort(uint32_t, uint16_t) {}
FAKE_EXPORT uint32_t InPortL(uint32_t) { return 0; }
FAKE_EXPORT void OutPortL(uint32_t, uint32_t) {}
FAKE_EXPORT uint32_t InPortDWord(uint32_t) { return 0; }
FAKE_EXPORT void OutPortDWord(uint32_t, uint32_t) {}
FAKE_EXPORT uint8_t RelInPortB(int32_t, uint32_t) { return 0; }
FAKE_EXPORT void RelOutPortB(int32_t, uint32_t, uint8_t) {}
FAKE_EXPORT uint16_t RelInPort(int32_t, uint32_t) { return 0; }
FAKE_EXPORT void RelOutPort(int32_t, uint32_t, uint16_t) {}
FAKE_EXPORT uint32_t RelInPortL(int32_t, uint32_t) { return 0; }
FAKE_EXPORT void RelOutPortL(int32_t, uint32_t, uint32_t) {}
FAKE_EXPORT uint32_t RelInPortDWord(int32_t, uint32_t) { return 0; }
FAKE_EXPORT void RelOutPortDWord(int32_t, uint32_t, uint32_t) {}

// What the library exports must be what the binding will call it as.
#define SAME_SIGNATURE(name) \
  static_assert(std::is_same_v<decltype(&::name), LLQBXWDM::T##name>, #name " differs from the binding")
SAME_SIGNATURE(GetNumCards);
SAME_SIGNATURE(QueryCardInfo);
SAME_SIGNATURE(QueryBARBase);
SAME_SIGNATURE(WaitForIRQ);
SAME_SIGNATURE(COSWaitForIRQ);
SAME_SIGNATURE(WDGHandleIRQ);
SAME_SIGNATURE(AbortRequest);
SAME_SIGNATURE(CloseCard);
SAME_SIGNATURE(WDGInit);
SAME_SIGNATURE(WDGSetTimeout);
SAME_SIGNATURE(WDGSetResetDuration);
SAME_SIGNATURE(WDGPet);
SAME_SIGNATURE(WDGReadTemp);
SAME_SIGNATURE(WDGReadStatus);
SAME_SIGNATURE(WDGStart);
SAME_SIGNATURE(WDGStop);
SAME_SIGNATURE(EmergencyReboot);
SAME_SIGNATURE(InPortB);
SAME_SIGNATURE(OutPortB);
SAME_SIGNATURE(InPort);
SAME_SIGNATURE(OutPort);
SAME_SIGNATURE(InPortL);
SAME_SIGNATURE(OutPortL);
SAME_SIGNATURE(InPortDWord);
SAME_SIGNATURE(OutPortDWord);
SAME_SIGNATURE(RelInPortB);
SAME_SIGNATURE(RelOutPortB);
SAME_SIGNATURE(RelInPort);
SAME_SIGNATURE(RelOutPort);
SAME_SIGNATURE(RelInPortL);
SAME_SIGNATURE(RelOutPortL);
SAME_SIGNATURE(RelInPortDWord);
SAME_SIGNATURE(RelOutPortDWord);
