#pragma once
// Which vector instructions the processor and the operating system let the
// program use, as the C library already found them at start. The compiler's
// own check asks the processor again from a constructor in every process,
// and under a virtual machine each such question traps to its host.
namespace mv {

bool CpuHasAvx2();
// AVX2 with BMI1's bit scans and the population count.
bool CpuHasAvx2BmiPopcnt();
// AVX-512 with byte and word elements and both byte-permute sets, and BMI2.
bool CpuHasAvx512ByteKit();

}  // namespace mv
