#include "console/interrupt_notice.h"

namespace korvale {

namespace {

class Win32InterruptNotice : public InterruptNotice {
 public:
  void arm(std::string_view) override {}
};

}  // namespace

std::unique_ptr<InterruptNotice> make_system_interrupt_notice() {
  return std::make_unique<Win32InterruptNotice>();
}

}  // namespace korvale
