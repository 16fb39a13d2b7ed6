#pragma once
// The binding of the card maker's driver library, QBXWDM.dll. The program does
// not link to it: the library is loaded on the first request, its entry points
// are looked up by name, and DriverAvailable tells whether all were found.
// Called on the GUI thread only.

#include <cstdint>

namespace LLQBXWDM {

// The entry points' types. Only GetNumCards is ever called; the others are
// bound so that DriverAvailable can vouch for a complete library. A card is
// named by its index from 0; ports are I/O addresses, absolute or (the Rel
// forms) relative to the card's own base; timeouts are in milliseconds.
using TGetNumCards = std::int32_t (*)();
using TQueryCardInfo = std::int32_t (*)(std::int32_t CardIndex, std::uint32_t* DeviceId, std::uint32_t* SerialNumber);
using TQueryBARBase = std::uint32_t (*)(std::int32_t CardIndex, std::int32_t BarIndex);
using TWaitForIRQ = std::int32_t (*)(std::int32_t CardIndex, std::uint32_t Timeout);
using TCOSWaitForIRQ = std::int32_t (*)(std::int32_t CardIndex, std::uint32_t Timeout, std::uint32_t* ChangedBits);
using TWDGHandleIRQ = std::int32_t (*)(std::int32_t CardIndex, std::uint32_t Timeout);
using TAbortRequest = void (*)(std::int32_t CardIndex);
using TCloseCard = void (*)(std::int32_t CardIndex);
using TWDGInit = std::int32_t (*)(std::int32_t CardIndex);
using TWDGSetTimeout = std::int32_t (*)(std::int32_t CardIndex, std::uint32_t Timeout);
using TWDGSetResetDuration = std::int32_t (*)(std::int32_t CardIndex, std::uint32_t Duration);
using TWDGPet = void (*)(std::int32_t CardIndex);
using TWDGReadTemp = std::int32_t (*)(std::int32_t CardIndex);
using TWDGReadStatus = std::uint32_t (*)(std::int32_t CardIndex);
using TWDGStart = void (*)(std::int32_t CardIndex);
using TWDGStop = void (*)(std::int32_t CardIndex);
using TEmergencyReboot = void (*)(std::int32_t CardIndex);
using TInPortB = std::uint8_t (*)(std::uint32_t Port);
using TOutPortB = void (*)(std::uint32_t Port, std::uint8_t Value);
using TInPort = std::uint16_t (*)(std::uint32_t Port);
using TOutPort = void (*)(std::uint32_t Port, std::uint16_t Value);
using TInPortL = std::uint32_t (*)(std::uint32_t Port);
using TOutPortL = void (*)(std::uint32_t Port, std::uint32_t Value);
using TInPortDWord = std::uint32_t (*)(std::uint32_t Port);
using TOutPortDWord = void (*)(std::uint32_t Port, std::uint32_t Value);
using TRelInPortB = std::uint8_t (*)(std::int32_t CardIndex, std::uint32_t Offset);
using TRelOutPortB = void (*)(std::int32_t CardIndex, std::uint32_t Offset, std::uint8_t Value);
using TRelInPort = std::uint16_t (*)(std::int32_t CardIndex, std::uint32_t Offset);
using TRelOutPort = void (*)(std::int32_t CardIndex, std::uint32_t Offset, std::uint16_t Value);
using TRelInPortL = std::uint32_t (*)(std::int32_t CardIndex, std::uint32_t Offset);
using TRelOutPortL = void (*)(std::int32_t CardIndex, std::uint32_t Offset, std::uint32_t Value);
using TRelInPortDWord = std::uint32_t (*)(std::int32_t CardIndex, std::uint32_t Offset);
using TRelOutPortDWord = void (*)(std::int32_t CardIndex, std::uint32_t Offset, std::uint32_t Value);

// One reference per entry point, named after it: the address the library gave
// for that name, or null while it has not been found.
extern TGetNumCards GetNumCards;
extern TQueryCardInfo QueryCardInfo;
extern TQueryBARBase QueryBARBase;
extern TWaitForIRQ WaitForIRQ;
extern TCOSWaitForIRQ COSWaitForIRQ;
extern TWDGHandleIRQ WDGHandleIRQ;
extern TAbortRequest AbortRequest;
extern TCloseCard CloseCard;
extern TWDGInit WDGInit;
extern TWDGSetTimeout WDGSetTimeout;
extern TWDGSetResetDuration WDGSetResetDuration;
extern TWDGPet WDGPet;
extern TWDGReadTemp WDGReadTemp;
extern TWDGReadStatus WDGReadStatus;
extern TWDGStart WDGStart;
extern TWDGStop WDGStop;
extern TEmergencyReboot EmergencyReboot;
extern TInPortB InPortB;
extern TOutPortB OutPortB;
extern TInPort InPort;
extern TOutPort OutPort;
extern TInPortL InPortL;
extern TOutPortL OutPortL;
extern TInPortDWord InPortDWord;
extern TOutPortDWord OutPortDWord;
extern TRelInPortB RelInPortB;
extern TRelOutPortB RelOutPortB;
extern TRelInPort RelInPort;
extern TRelOutPort RelOutPort;
extern TRelInPortL RelInPortL;
extern TRelOutPortL RelOutPortL;
extern TRelInPortDWord RelInPortDWord;
extern TRelOutPortDWord RelOutPortDWord;

// True once the library has been loaded and all 33 entry points were found.
// From then on it stays true and the library is not loaded again.
extern bool DriverAvailable;

// Loads QBXWDM.dll by its bare name through the system's standard library
// search and binds the entry points. Safe to call any number of times: while
// DriverAvailable is false, every call tries again. A library that cannot be
// found or loaded leaves every reference as it was; one that lacks some names
// binds the others. Nothing is reported either way, and nothing ever unloads
// the library, so a bound reference stays valid to the end of the program.
void LoadDriverLibrary();

// The number of installed cards as GetNumCards reports it (zero or less means
// no card), or 0 while GetNumCards is not bound. Asks regardless of
// DriverAvailable: a library that lacks some other name can still count its
// cards. Does not load the library itself.
std::int32_t SafeGetNumCards();

}  // namespace LLQBXWDM
