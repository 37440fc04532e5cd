// The four entry points through which the whole application reaches the
// recorder. One ScsiTransport lives behind them, created by DarOpenDevice and
// destroyed by DarCloseDevice, on the host chosen with DarUseHost.
#pragma once

#include <memory>

#include "scsi_host.h"
#include "scsi_transport.h"

namespace vp::device {

// The host the next transport is created on (the real Linux host until set).
void DarUseHost(std::shared_ptr<ScsiHost> host);
std::shared_ptr<ScsiHost> DarCurrentHost();

// Creates the transport when there is none and identifies the recorder; the
// model text is passed by every caller and not used.
bool DarOpenDevice(const char* model);

// Destroys the transport; returns true.
bool DarCloseDevice();

// Returns 0; passed back as the first argument of DarSendCommand, which ignores it.
int DarHostIndex();

// One command block to the recorder: 0x12 INQUIRY (data into `buffer`),
// 0x28 READ(10) (`params`: block address uint32 and count uint16 in host byte
// order; data into `buffer`), 0x2A WRITE(10) (`params`: address, count, then
// count x 512 data bytes). False at once without a transport.
bool DarSendCommand(int host, int code, const void* params, int paramLength, void* buffer, int bufferLength,
                    int* transferred, int reserved);

// The transport, or null (the removal flow asks whether one exists).
ScsiTransport* DarTransport();

}  // namespace vp::device
