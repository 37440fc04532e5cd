// Kernel status codes. The values are the ones the Windows kernel family uses,
// so that traces read the same; the names are the ones the driver speaks.
#pragma once

#include <cstdint>

namespace vp::wdm {

using NTSTATUS = std::int32_t;

// Reinterprets the unsigned bit pattern as the signed NTSTATUS, so literals with the top bit set
// (0x8… or 0xC…) become negative values; this lets the constants below be written as they read in
// traces.
constexpr NTSTATUS ntStatus(std::uint32_t value) {
    return static_cast<NTSTATUS>(value);
}
// Success is any non-negative value. STATUS_SUCCESS, STATUS_TIMEOUT and STATUS_PENDING all pass,
// while every ntStatus(0x8…/0xC…) code is negative and fails.
constexpr bool NT_SUCCESS(NTSTATUS status) {
    return status >= 0;
}

constexpr NTSTATUS STATUS_SUCCESS = 0;
// This code and STATUS_PENDING are positive, so NT_SUCCESS holds for them. A caller has to compare
// against them explicitly to tell them apart from STATUS_SUCCESS.
constexpr NTSTATUS STATUS_TIMEOUT = 0x102;
constexpr NTSTATUS STATUS_PENDING = 0x103;
// 0x80000011 has the top bit set, so it is negative and NT_SUCCESS is false for it, just as for
// the 0xC… codes.
constexpr NTSTATUS STATUS_DEVICE_BUSY = ntStatus(0x80000011u);
constexpr NTSTATUS STATUS_UNSUCCESSFUL = ntStatus(0xC0000001u);
constexpr NTSTATUS STATUS_NOT_IMPLEMENTED = ntStatus(0xC0000002u);
constexpr NTSTATUS STATUS_INVALID_PARAMETER = ntStatus(0xC000000Du);
constexpr NTSTATUS STATUS_NO_SUCH_DEVICE = ntStatus(0xC000000Eu);
constexpr NTSTATUS STATUS_INVALID_DEVICE_REQUEST = ntStatus(0xC0000010u);
constexpr NTSTATUS STATUS_MORE_PROCESSING_REQUIRED = ntStatus(0xC0000016u);
constexpr NTSTATUS STATUS_NO_MEMORY = ntStatus(0xC0000017u);
constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = ntStatus(0xC0000023u);
constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = ntStatus(0xC0000034u);
constexpr NTSTATUS STATUS_OBJECT_NAME_COLLISION = ntStatus(0xC0000035u);
constexpr NTSTATUS STATUS_DELETE_PENDING = ntStatus(0xC0000056u);
constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES = ntStatus(0xC000009Au);
constexpr NTSTATUS STATUS_DEVICE_DATA_ERROR = ntStatus(0xC000009Cu);
constexpr NTSTATUS STATUS_DEVICE_NOT_CONNECTED = ntStatus(0xC000009Du);
constexpr NTSTATUS STATUS_IO_TIMEOUT = ntStatus(0xC00000B5u);
constexpr NTSTATUS STATUS_NOT_SUPPORTED = ntStatus(0xC00000BBu);
constexpr NTSTATUS STATUS_UNEXPECTED_IO_ERROR = ntStatus(0xC00000E9u);
constexpr NTSTATUS STATUS_CANCELLED = ntStatus(0xC0000120u);
constexpr NTSTATUS STATUS_INVALID_DEVICE_STATE = ntStatus(0xC0000184u);
constexpr NTSTATUS STATUS_IO_DEVICE_ERROR = ntStatus(0xC0000185u);

}  // namespace vp::wdm
