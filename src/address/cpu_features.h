#pragma once
// What this processor and its system offer the vector searches, asked once
// and kept. Each answer also requires the system to save the registers the
// instructions use.

namespace lw::address {

bool CpuHasSsse3();
bool CpuHasAvx2();
// AVX-512 with its byte instructions (BW) and the byte permute (VBMI).
bool CpuHasAvx512Vbmi();

}  // namespace lw::address
