// A stand-in for the dialog library on the calling side of the services: it sends a request
// code with raw cells through one slot of a service table, as the library's pages do, so that a
// test can call any code through its own slot or through a wrong one. The main program's tests
// call the real services with it; the library's tests can call their stand-in family with it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "gvxmfc/services.h"

class ServiceClient {
 public:
  explicit ServiceClient(const MfcServiceTable& table) : table_(table) {}

  // The code and at most twelve cells through the slot; 0 when the table has no such service.
  std::intptr_t Call(MfcSlot slot, std::int32_t code,
                     std::initializer_list<std::intptr_t> cells) const {
    return Call(slot, code, std::vector<std::intptr_t>(cells));
  }
  std::intptr_t Call(MfcSlot slot, std::int32_t code,
                     const std::vector<std::intptr_t>& cells) const {
    MfcService service = mfc_detail::slot_of(table_, slot);
    if (service == nullptr) return 0;
    MfcArgs args{};
    for (std::size_t i = 0; i < cells.size() && i < std::size(args.v); ++i) args.v[i] = cells[i];
    args.count =
        static_cast<int>(cells.size() < std::size(args.v) ? cells.size() : std::size(args.v));
    return service(code, &args);
  }
  // The request through its own slot.
  std::intptr_t Ask(const MfcRequestCode& request, const std::vector<std::intptr_t>& cells) const {
    return Call(request.slot, request.code, cells);
  }
  // The request through every other slot of the table: one result per slot, in slot order.
  std::vector<std::intptr_t> AskElsewhere(const MfcRequestCode& request,
                                          const std::vector<std::intptr_t>& cells) const {
    std::vector<std::intptr_t> results;
    for (const MfcSlot slot : kSlots) {
      if (slot != request.slot) results.push_back(Call(slot, request.code, cells));
    }
    return results;
  }

  // The eight slots of MfcServiceTable.
  static constexpr MfcSlot kSlots[] = {MfcSlot::Read,     MfcSlot::Write,    MfcSlot::Edit,
                                       MfcSlot::Query,    MfcSlot::Navigate, MfcSlot::Count,
                                       MfcSlot::MakeDate, MfcSlot::Misc};

 private:
  MfcServiceTable table_;
};

// A pointer as a cell.
template <typename T>
std::intptr_t Cell(T* pointer) {
  return reinterpret_cast<std::intptr_t>(pointer);
}
