#include "stand_ins/pcx_decoders.h"

#include <string>
#include <vector>

#include "host/cpu_features.h"
#include "stand_ins/pcx.h"

namespace mv {

namespace pcx {

namespace {

Decoder BestDecoder() {
  if (CpuHasAvx512ByteKit()) return Decoder::kAvx512;
  if (CpuHasAvx2BmiPopcnt()) return Decoder::kAvx2;
  return Decoder::kPlain;
}

}  // namespace

Decoder& DecoderInUse() {
  static Decoder chosen = BestDecoder();
  return chosen;
}

}  // namespace pcx

std::vector<std::string> PcxDecoders() {
  std::vector<std::string> names;
  if (CpuHasAvx512ByteKit()) names.push_back("avx512");
  if (CpuHasAvx2BmiPopcnt()) names.push_back("avx2");
  names.push_back("plain");
  return names;
}

bool UsePcxDecoder(const std::string& name) {
  using pcx::Decoder;
  const std::vector<std::string> names = PcxDecoders();
  if (std::find(names.begin(), names.end(), name) == names.end()) return false;
  pcx::DecoderInUse() = name == "avx512" ? Decoder::kAvx512
                        : name == "avx2" ? Decoder::kAvx2
                                         : Decoder::kPlain;
  return true;
}

}  // namespace mv
