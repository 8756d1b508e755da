// libFuzzer target over the count-vector reader and what is done with what it reads. The input
// is taken as count vectors back to back in the binary format, as a rule file holds them: each
// vector read is trimmed, summarised, written back, mirrored and convolved with the one before;
// then the whole input is offered as a rule table. Damaged input may stop the reading with a
// numbered error; nothing may crash, hang, leak or read or write outside its buffers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/familypage/estimate/count_vector.h"
#include "app/familypage/estimate/date_estimate.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"

namespace {

void StartOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  Error_Initialize();
  set_message_box_answerer(
      [](HWND, LPCSTR, LPCSTR, UINT type) { return message_box_cancel_answer(type); });
}

void Exercise(CountVector* v, CountVector* before) {
  std::string out;
  CountVec_AppendBinary(v, &out);
  CountVec_AppendText(v, &out);
  CountVec_PercentRange(v, 98.0);
  CountVec_AppendPercentiles(v, &out);
  CountVec_SumRange(v, v->first, v->first + 10);
  CountVec_CutAbove(v, v->first + v->count / 2);
  CountVec_CutBelow(v, v->first + 1);
  CountVec_Mirror(v);
  // Convolutions grow with the product of the sizes: only the small ones are worth the time.
  if (before != nullptr && std::uint32_t(v->count) * before->count < 20000) {
    CountVec_Convolve(v, before);
    // Vectors far apart cannot be merged (407): the unwind must not leak the result.
    CountVector* both[] = {before, v};
    struct Owned {
      CountVector* v = new CountVector(nullptr, 0, 0);
      ~Owned() { CountVec_Free(&v); }
    } merged;
    CountVec_Merge(merged.v, both, 2);
  }
  CountVec_Rescale(v, 65535);
  CountVec_DivideTo(v, 1000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StartOnce();
  const unsigned char* cursor = data;
  const unsigned char* end = data + size;
  CountVector* before = nullptr;
  CountVector* v = nullptr;
  ErrorFrame frame;
  if (frame.Run([&] {
        while (cursor < end) {
          v = CountVec_ReadMem(&cursor, end);
          Exercise(v, before);
          CountVec_Free(&before);
          before = v;
          v = nullptr;
        }
      }) != 0) {
    ErrorClear();
  }
  CountVec_Free(&v);
  CountVec_Free(&before);
  DateEstRules* rules = nullptr;
  ErrorFrame rules_frame;
  if (rules_frame.Run([&] { rules = DateEst_LoadRulesMem(data, size); }) != 0) ErrorClear();
  DateEst_FreeRules(&rules);
  return 0;
}
