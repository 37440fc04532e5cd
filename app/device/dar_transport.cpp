/*
 * Keeps one process-wide host and one transport in function-local statics. Every command goes
 * through the transport, which DarOpenDevice creates on the current host and DarCloseDevice or
 * DarUseHost drops.
 */
#include "dar_transport.h"

#include "linux_scsi_host.h"

namespace vp::device {
namespace {

std::shared_ptr<ScsiHost>& Host() {
    static std::shared_ptr<ScsiHost> host;
    return host;
}

std::unique_ptr<ScsiTransport>& Transport() {
    static std::unique_ptr<ScsiTransport> transport;
    return transport;
}

}  // namespace

void DarUseHost(std::shared_ptr<ScsiHost> host) {
    // The transport was built on the old host, so it goes first; the next DarOpenDevice builds one
    // on the new host.
    Transport().reset();
    Host() = std::move(host);
}

std::shared_ptr<ScsiHost> DarCurrentHost() {
    if (!Host()) {
        Host() = std::make_shared<LinuxScsiHost>();
    }
    return Host();
}

bool DarOpenDevice(const char* /*model*/) {
    // An existing transport is reused; only the identification runs again.
    if (!Transport()) {
        Transport() = std::make_unique<ScsiTransport>(*DarCurrentHost());
    }
    return Transport()->identify();
}

bool DarCloseDevice() {
    Transport().reset();
    return true;
}

int DarHostIndex() { return 0; }

bool DarSendCommand(int /*host*/, int code, const void* params, int paramLength, void* buffer, int bufferLength,
                    int* transferred, int /*reserved*/) {
    if (!Transport()) {
        return false;
    }
    return Transport()->send(code, static_cast<const std::uint8_t*>(params), paramLength,
                             static_cast<std::uint8_t*>(buffer), bufferLength, transferred);
}

ScsiTransport* DarTransport() { return Transport().get(); }

}  // namespace vp::device
