// The data collections on offer: To Order, which opens the online CD store, and the purchase
// offer a CD open shows when a data CD is needed and none was ever viewed.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct KsViewRecord;

inline constexpr char kKsToOrderTemplate[] = "GVXDlgKSToOrder";
inline constexpr char kKsPurchaseTemplate[] = "GVXDlgKithscPurchase";

inline constexpr int kKsToOrderOnline = 316;  // "Order Online Now!"
inline constexpr int kKsPurchaseRetry = 4;
inline constexpr int kKsOrderButton = 201;  // To Order from the purchase offer and More About

struct KsToOrderRecord {
  std::uint16_t tag = 0;
  HWND window = nullptr;
  KsViewRecord* viewer = nullptr;  // none from the purchase offer
};
inline constexpr std::uint16_t kKsToOrderTag = 0x4450;

// Runs To Order; Order Online Now! asks the store for the viewer's CD (product 0 without one).
void KsToOrder_Show(KsViewRecord* record, HWND parent);
// Runs the purchase offer: returns when the user chose Retry, else ends the action silently
// (161).
void KsPurchase_Offer(KsViewRecord* record);

// Fills the CD open's entries of the viewer's dialog table.
void KsInfo_Start();
