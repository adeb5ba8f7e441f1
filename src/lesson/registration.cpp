#include "lesson/registration.h"

#include <cstddef>

#include "lesson/state.h"
#include "runtime/export_snapshot.h"
#include "runtime/registry.h"

namespace mv::lesson {

#define MV_VAR(name)                                                                \
  RegisteredVar {                                                                   \
#name, uint16_t(offsetof(StateBlock, name)), uint16_t(sizeof(StateBlock::name)) \
  }

const std::array<RegisteredVar, 61> kRegisteredVars = {{
    MV_VAR(__Mark1), MV_VAR(__Mark2), MV_VAR(D),   MV_VAR(M),     MV_VAR(N),    MV_VAR(KI),
    MV_VAR(SBR),     MV_VAR(SHIC),    MV_VAR(SFI), MV_VAR(E),     MV_VAR(W),    MV_VAR(XV),
    MV_VAR(YV),      MV_VAR(AV),      MV_VAR(I),   MV_VAR(AD),    MV_VAR(HIC),  MV_VAR(FI),
    MV_VAR(ST),      MV_VAR(B),       MV_VAR(X),   MV_VAR(Y),     MV_VAR(C),    MV_VAR(S),
    MV_VAR(ZZ),      MV_VAR(B1),      MV_VAR(V),   MV_VAR(F),     MV_VAR(J),    MV_VAR(L),
    MV_VAR(XV1),     MV_VAR(YV1),     MV_VAR(VA),  MV_VAR(XS),    MV_VAR(YS),   MV_VAR(SD),
    MV_VAR(SA),      MV_VAR(SZ),      MV_VAR(K),   MV_VAR(MB),    MV_VAR(EJ),   MV_VAR(PR),
    MV_VAR(SPR),     MV_VAR(DF),      MV_VAR(XF),  MV_VAR(YF),    MV_VAR(XMAX), MV_VAR(YMAX),
    MV_VAR(QAQ),     MV_VAR(G),       MV_VAR(RES), MV_VAR(KILKA), MV_VAR(SRAC), MV_VAR(KIL),
    MV_VAR(RAC),     MV_VAR(JR),      MV_VAR(FA),  MV_VAR(KBUT),  MV_VAR(CH),   MV_VAR(BUT),
    MV_VAR(BUT1),
}};

#undef MV_VAR

void RegisterLesson() {
  SetModuleName("MORVANEL");
  auto* block = reinterpret_cast<uint8_t*>(&state());
  for (const RegisteredVar& var : kRegisteredVars)
    RegisterVar(block + var.offset, var.size, var.name);
  ModuleStart();
}

}  // namespace mv::lesson
