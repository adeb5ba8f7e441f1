// Placeholder until the DOS services land.
#include "machine/dos.h"
#include "machine/machine.h"
namespace mv {
struct Dos::OpenFile {};
Dos::Dos(Machine& m) : m_(m) {}
Dos::~Dos() = default;
int Dos::param_count() const { return 0; }
std::string Dos::param(int) const { return {}; }
std::filesystem::path Dos::resolve(std::string_view n) const { return current_dir / std::string(n); }
int Dos::open(std::string_view, OpenMode, uint16_t&) { return doserr::kFileNotFound; }
int Dos::create(std::string_view, uint16_t&) { return doserr::kAccessDenied; }
int Dos::read(uint16_t, void*, uint32_t, uint32_t&) { return doserr::kInvalidHandle; }
int Dos::write(uint16_t, const void*, uint32_t, uint32_t&) { return doserr::kInvalidHandle; }
int Dos::seek(uint16_t, int64_t, int, uint64_t&) { return doserr::kInvalidHandle; }
int Dos::close(uint16_t) { return doserr::kInvalidHandle; }
int Dos::remove(std::string_view) { return doserr::kFileNotFound; }
int Dos::file_size(uint16_t, uint64_t&) { return doserr::kInvalidHandle; }
int Dos::open_handles() const { return 0; }
void Dos::write_stdout(std::string_view) {}
int Dos::run(const std::function<void()>& program) { try { program(); } catch (ProgramTermination& t) { return t.exit_code; } return 0; }
void Dos::handle(Regs&) {}
}  // namespace mv
