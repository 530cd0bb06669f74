#include "support/time_stamp_swap.h"

#include "build_settings.h"

TimeStampSwap::TimeStampSwap(HMODULE module)
    : m_swap{
          [this](auto... arguments) { return decltype(m_swap)::real(arguments...) != nullptr ? &m_signer : nullptr; },
          module} {
    m_signer.csCounterSigners = 1;
    m_signer.pasCounterSigners = &m_counterSigner;
    set(build_settings::kKillDate);
}

void TimeStampSwap::set(uint64_t unixSeconds) {
    const uint64_t ticks = (unixSeconds + 11'644'473'600) * 10'000'000;
    m_counterSigner.sftVerifyAsOf = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}
