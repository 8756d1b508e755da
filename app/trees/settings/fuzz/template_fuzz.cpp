// libFuzzer target over the tree template reader: the input is a template file. Whatever the
// bytes hold, the reader either refuses them or hands back records whose texts ended inside
// their fields and whose pictures are plain file names; nothing may crash or read outside the
// bytes given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/trees/settings/template_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint32_t mask = 0;
  std::string name;
  const bool header = Template_ParseHeader(data, size, &mask, &name);
  TemplateFile file;
  const TemplateFault fault = Template_Parse(data, size, &file);
  if (fault != kTemplateOk) return 0;
  if (!header || file.name != name || file.mask != mask) std::abort();
  if (size < kTemplateHeaderSize + kTemplateRecordSize * (file.records.size() + 1)) std::abort();
  for (const TemplateRecord& record : file.records) {
    if (record.text.size() >= kTemplateTextSize) std::abort();
    if (record.type == kTemplateBackground || record.type == kTemplatePicture) {
      if (record.text.empty() || record.text.find_first_of("/\\:") != std::string::npos ||
          record.text == "..") {
        std::abort();
      }
    }
  }
  return 0;
}
