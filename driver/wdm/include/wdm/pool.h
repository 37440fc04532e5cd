// Pool memory with tags. Paged pool may only be taken below DISPATCH_LEVEL.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vp::wdm {

enum PoolType : std::int32_t { NonPagedPool = 0, PagedPool = 1 };

void* ExAllocatePoolWithTag(PoolType type, std::size_t bytes, std::uint32_t tag);
void ExFreePool(void* block);

}  // namespace vp::wdm
