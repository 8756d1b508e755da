// The service requests between the main program and the dialog library, declared once for both
// sides. A request is known by its code (one number space across the services) and reaches the
// main program through the slot of its service; its arguments and result are typed here, so a
// caller and the service that answers it cannot disagree on an argument without the compiler
// saying so.
//
//   library:       const char* name = mfcreq::Ind_GetFactText::Ask(svc, file, ind, IND_NAME);
//   main program:  case mfcreq::Ind_GetFactText::code:
//                    return mfcreq::Ind_GetFactText::Answer(args, [](FamilyFile* f, ...) {...});
//
// Underneath, a service is still one function per slot taking the code and a row of
// pointer-sized cells (MfcArgs), so the table keeps the eight slots in their order. A request a
// service does not know answers 0.
//
// Copying out: every request that copies a text into the caller's buffer takes the buffer's
// size, never writes past it, ends the text with a zero, and answers whether the text was cut
// (MfcCopy). The library shows a cut text read-only and never writes it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/win/types.h"

// The main program's records, which the library only hands back.
struct FamilyFile;
struct NameKeyContext;
struct PagedArray;
struct MatchList;

// A service takes its code first and then the code's arguments in order, at most twelve;
// cells the code does not take are 0. Its result is pointer-sized, so that a text can come back.
struct MfcArgs {
  std::intptr_t v[12];
  int count;
};
using MfcService = std::intptr_t (*)(std::int32_t code, const MfcArgs* args);

struct MfcServiceTable {
  MfcService MfcSvc_Read;
  MfcService MfcSvc_Write;
  MfcService MfcSvc_Edit;
  MfcService MfcSvc_Query;
  MfcService MfcSvc_Navigate;
  MfcService MfcSvc_Count;
  MfcService MfcSvc_MakeDate;
  MfcService MfcSvc_Misc;
};

enum class MfcSlot { Read, Write, Edit, Query, Navigate, Count, MakeDate, Misc, MergeCall };

// What a copying request answers.
enum MfcCopy : std::int32_t {
  kMfcCopyNone = 0,   // nothing stored (the buffer holds an empty text)
  kMfcCopyWhole = 1,  // the whole text is in the buffer
  kMfcCopyCut = 2,    // the buffer holds the first size-1 characters only
};

// The cell-text buffer of the fact grids' requests (256 characters and the zero).
constexpr std::uint32_t kMfcCellText = 257;

// The chosen parent family of the Other Parents request.
struct MfcParentLink {
  std::uint32_t marriage;
  std::uint32_t relation;  // the relation byte
};

namespace mfc_detail {
template <typename T>
std::intptr_t to_arg(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<std::intptr_t>(value);
  } else if constexpr (std::is_null_pointer_v<T>) {
    return 0;
  } else {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>,
                  "a service takes numbers and addresses");
    return static_cast<std::intptr_t>(value);
  }
}
template <typename T>
T from_arg(std::intptr_t cell) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(cell);
  } else {
    return static_cast<T>(cell);
  }
}
inline MfcService slot_of(const MfcServiceTable& t, MfcSlot slot) {
  switch (slot) {
    case MfcSlot::Read:
      return t.MfcSvc_Read;
    case MfcSlot::Write:
      return t.MfcSvc_Write;
    case MfcSlot::Edit:
      return t.MfcSvc_Edit;
    case MfcSlot::Query:
      return t.MfcSvc_Query;
    case MfcSlot::Navigate:
      return t.MfcSvc_Navigate;
    case MfcSlot::Count:
      return t.MfcSvc_Count;
    case MfcSlot::MakeDate:
      return t.MfcSvc_MakeDate;
    case MfcSlot::Misc:
      return t.MfcSvc_Misc;
    case MfcSlot::MergeCall:
      return nullptr;
  }
  return nullptr;
}
}  // namespace mfc_detail

// Calls a service with the code and its cells as they stand; 0 when the caller gave no such
// service. The typed requests below go through it.
template <typename... Args>
std::intptr_t Mfc_Call(MfcService service, std::int32_t code, Args... args) {
  static_assert(sizeof...(Args) <= 12, "a service takes at most twelve arguments");
  if (service == nullptr) return 0;
  MfcArgs a{{mfc_detail::to_arg(args)...}, static_cast<int>(sizeof...(Args))};
  return service(code, &a);
}

template <MfcSlot Slot, std::int32_t Code, typename R, typename... A>
struct MfcRequest {
  static_assert(sizeof...(A) <= 12, "a service takes at most twelve arguments");
  static constexpr MfcSlot slot = Slot;
  static constexpr std::int32_t code = Code;
  using Result = R;
  using Args = std::tuple<A...>;

  // The library's side: the request through that service.
  static R Call(MfcService service, A... a) {
    return mfc_detail::from_arg<R>(Mfc_Call(service, Code, a...));
  }
  // The library's side: the request through its slot of the table.
  static R Ask(const MfcServiceTable& table, A... a) {
    return Call(mfc_detail::slot_of(table, Slot), a...);
  }
  // The main program's side: the cells as the request's arguments.
  static Args Unpack(const MfcArgs* args) { return unpack(args, std::index_sequence_for<A...>{}); }
  // The main program's side: runs fn on the arguments and gives back its result as a cell.
  template <typename Fn>
  static std::intptr_t Answer(const MfcArgs* args, Fn&& fn) {
    if constexpr (std::is_void_v<std::invoke_result_t<Fn, A...>>) {
      std::apply(fn, Unpack(args));
      return 0;
    } else {
      return mfc_detail::to_arg(static_cast<R>(std::apply(fn, Unpack(args))));
    }
  }

 private:
  template <std::size_t... I>
  static Args unpack(const MfcArgs* args, std::index_sequence<I...>) {
    [[maybe_unused]] const auto cell = [args](std::size_t i) -> std::intptr_t {
      return args != nullptr && static_cast<int>(i) < args->count ? args->v[i] : 0;
    };
    return Args{mfc_detail::from_arg<A>(cell(I))...};
  }
};

// Every request, by service, named by the main program's operation that answers it.
// Record ids are individual numbers or marriage ids; "field" is a field code; "family" a parent
// family's number among the individual's (from 1, 0 the last); "ind_page" 1 for an individual's
// facts, 0 for a marriage's; texts handed in are zero-ended.
namespace mfcreq {
using F = FamilyFile*;
using U = std::uint32_t;
using I = std::int32_t;
using S = const char*;
using B = char*;
using Rows = PagedArray*;
using NK = NameKeyContext*;
template <std::int32_t C, typename R, typename... A>
using Read = MfcRequest<MfcSlot::Read, C, R, A...>;
template <std::int32_t C, typename R, typename... A>
using Write = MfcRequest<MfcSlot::Write, C, R, A...>;
template <std::int32_t C, typename R, typename... A>
using Edit = MfcRequest<MfcSlot::Edit, C, R, A...>;
template <std::int32_t C, typename R, typename... A>
using Query = MfcRequest<MfcSlot::Query, C, R, A...>;
template <std::int32_t C, typename R, typename... A>
using Navigate = MfcRequest<MfcSlot::Navigate, C, R, A...>;
template <std::int32_t C, typename R, typename... A>
using Count = MfcRequest<MfcSlot::Count, C, R, A...>;

// ---- MfcSvc_Read: texts owned by the main program, valid until its next such call ----
using Ind_GetFactText = Read<3, S, F, U /*record*/, I /*field*/>;
using FldValue_ParentageText = Read<35, S, I /*relation code 0-6*/, I /*form*/>;
using String_Load = Read<38, S, U /*string id*/>;
using Ind_FormatName = Read<39, S, F, U, I /*use aka*/, I /*name format*/, I /*placeholder*/>;
using Mrg_GetFactText = Read<56, S, F, U /*marriage*/, I /*field*/>;
using FldValue_KindText = Read<60, S, I /*MRG_KIND value*/, I /*form*/>;
using FldValue_StatusText = Read<62, S, I /*MRG_STATUS value*/, I /*form*/>;
using DateMonthString = Read<100, S, I /*month 1-12*/, I /*abbreviated*/>;
using Label = Read<101, S, U /*identifier*/>;
using DateToStringFormat =
    Read<102, I, F, std::uint64_t /*packed date*/, B, U /*size*/, U /*format word*/>;
using Fact_NameForm = Read<111, S, F, I /*field*/, I /*form 1-7*/>;
using Prefs_GetRefNumAffix = Read<136, MfcCopy, F, I /*affix 0-3*/, B, U /*size*/>;

// ---- MfcSvc_Write: setters from text, fact cells, preference and INI readers ----
using FactSvc_RowInfo =
    Write<6, I, F, U, U, Rows, U /*row*/, I /*1 date, 3 citations, 4 values*/, I /*ind_page*/>;
using Ind_SetFieldFromText = Write<7, I, F, U, I /*field*/, S, HWND /*owner*/, I /*check*/>;
using FactSvc_EditCell = Write<8, I, B /*kMfcCellText in and out*/, F, U, U, HWND, Rows, U,
                               I /*column*/, I /*ind_page*/, U /*kind count*/, NK>;
using FactSvc_OfferedTypeLabel =
    Write<11, I, F, U, U, const U* /*kinds*/, U /*index*/, B /*128 bytes*/>;
using FactSvc_RowPreferred = Write<17, I, Rows, U>;
using Prefs_GetMeasureSystemRaw = Write<21, I, F>;
using Ind_GetFlag = Write<31, I, F, U, I /*field*/>;
using Ind_GetParentUseFlag = Write<33, I, F, U, I /*69 or 181*/, U /*family*/>;
using Citation_CountForField = Write<47, I, F, U, U, I /*field*/, U /*fact index*/>;
using Source_Box = Write<48, I, F, U, U, I /*field*/, U /*fact index*/, HWND /*calling view*/,
                         HWND /*parent*/, HWND /*indicator*/, HWND /*indicator*/, I /*read only*/>;
using Number_ParseUnsigned = Write<52, I, U* /*result*/, S, U /*result for empty*/>;
// Shows warning 164 when the flag is set; always 1.
using MsgBox_WarnIf = Write<53, I, I /*ignored*/, I /*flag*/, HWND>;
using Mrg_SetFieldFromText = Write<57, I, F, U /*marriage*/, I /*field*/, S, HWND, I /*check*/>;
using DB_IsChanged = Write<68, I, F>;
using Ini_GetBool = Write<76, I, S /*section*/, S /*key*/, I /*default*/>;
using Ini_PutBool = Write<77, I, S, S, I>;
using Prefs_GetCheckNameErrors = Write<78, I, F>;
using Prefs_GetCheckUnlikelyDates = Write<79, I, F>;
using Prefs_GetFastfieldNames = Write<84, I, F>;
using Prefs_GetFastfieldIndFacts = Write<86, I, F>;
using Prefs_GetFastfieldMrgFacts = Write<88, I, F>;
using Prefs_GetFastfieldSources = Write<90, I, F>;
using Prefs_GetFastfieldCauseOfDeath = Write<92, I, F>;
using Prefs_GetFastfieldCategory = Write<94, I, F>;
using Prefs_GetFastfieldAddress = Write<96, I, F>;
using Prefs_GetLdsFormats = Write<116, I, F>;
using Prefs_GetLabelText = Write<119, MfcCopy, F, I /*slot*/, I /*kind 1 or 2*/, B, U /*size*/>;
using Prefs_GetIndRefNumAuto = Write<124, I, F>;
using Prefs_GetMrgRefNumAuto = Write<125, I, F>;
using Prefs_GetIndRefNumPrefix = Write<126, I, F>;
using Prefs_GetIndRefNumSuffix = Write<127, I, F>;
using Prefs_GetMrgRefNumPrefix = Write<128, I, F>;
using Prefs_GetMrgRefNumSuffix = Write<129, I, F>;
using Prefs_GetFactsPageSort = Write<142, I>;
// 1 when a click opens the Individual Facts Card ("IndividualFactsCard" 0 or missing).
using Prefs_GetClickToFamilyPage = Write<144, I>;
using Prefs_GetSoundexCdSearch = Write<146, I, F>;
using Ini_PutInt = Write<149, I, S, S, I>;
using Ini_PutString = Write<150, I, S, S, S>;
using FactName_CheckKind =
    Write<152, I, HWND, F, U, U, S /*fact name*/, I /*ind_page*/, U /*kind count*/>;
using MatchList_Get = Write<155, I, MatchList*, U /*index*/, void* /*16-byte entry*/>;

// ---- MfcSvc_Edit: record edits, edit steps, notes, preference setters ----
using Ind_SetSex = Edit<1, I, F, U, I /*sex 0-2*/>;
using FactSvc_SetName = Edit<2, I, HWND, F, U, U, I /*field*/, U /*value index*/,
                             B /*text in and out, kMfcCellText*/, NK>;
using FactSvc_BuildRows =
    Edit<4, I, F, U, U, U** /*kinds*/, U* /*kind count*/, Rows, U* /*row count*/, I /*ind_page*/>;
using FactSvc_RowText = Edit<5, I, B, U /*size*/, F, Rows, U /*row*/, I /*column*/>;
// The fact list is the main program's: it makes it (the library never needs its layout, so the
// slot size it passes is only a hint) and frees it.
using PagedArray_Init = Edit<9, Rows, U /*slot size*/>;
using PagedArray_Free = Edit<10, I, Rows>;
using Notes_GetIndText = Edit<12, MfcCopy, F, U, B, U /*size*/>;
using Notes_SetIndText = Edit<13, I, F, U, S, I /*flag*/>;
using FactSvc_CheckIndividual = Edit<14, I, HWND, F, U>;
using FactSvc_CheckCouple = Edit<15, I, HWND, F, U /*marriage*/>;
using FactSvc_AddFact =
    Edit<16, I, HWND, F, U, U, S /*name*/, S /*date*/, S /*comment*/, I /*ind_page*/, NK>;
using Huge_Free = Edit<18, I, void*>;
using FactSvc_MakePreferred = Edit<19, I, HWND, F, U, U, Rows, U /*row*/, I /*ind_page*/>;
// created flag, relation kind (1 parent, 2 spouse, 3 child, 4 sibling) and the individual.
using FactSvc_Title = Edit<20, I, F, I /*created*/, I /*kind*/, U, B, U /*size*/>;
using Ind_SetNumber = Edit<23, I, F, U, I /*field*/, I /*value*/>;
using Ind_SetParentage = Edit<29, I, F, U, I /*6 or 7*/, U /*family*/, I /*relation code*/>;
using FactSvc_SetRelation = Edit<30, I, F, U, I /*6 or 7*/, U /*family*/, I /*list index*/>;
using Ind_SetFlag = Edit<32, I, F, U, I /*field*/, I /*value*/>;
using Ind_SetParentUseFlag = Edit<34, I, F, U, I /*69 or 181*/, U /*family*/, I /*value*/>;
using Ind_FixSpouseOrderAll = Edit<43, I, F, U>;
using Fam_AttachSpouse = Edit<46, I, F, U, U /*marriage*/, I /*as husband*/, I /*children*/>;
using DB_SetNoUndo = Edit<54, I, F, I /*1 suspend, 0 resume*/>;
using Undo_Begin = Edit<55, I, F, I /*operation*/>;
// The relation byte rides in a cell of its own, beside the marriage.
using Mrg_InsertChild = Edit<58, I, F, U /*marriage*/, U /*relation byte*/, U /*child*/,
                             U /*child position*/, U /*parent position*/>;
using Notes_GetMrgText = Edit<65, MfcCopy, F, U /*marriage*/, B, U /*size*/>;
using Notes_SetMrgText = Edit<66, I, F, U, U /*marriage*/, S, I /*flag*/>;
using FactSvc_DropEmptyRow = Edit<67, I, F, U, U, Rows, U /*row*/, I /*ind_page*/>;
using Ind_CopyParentRelation = Edit<71, I, F, U, U /*family*/, I /*father*/>;
using DateCalc_Run = Edit<75, I, HWND, U /*record*/, I /*marriage*/, I /*birth field*/,
                          I /*event field*/, U /*birth value*/, U /*event value*/>;
using Prefs_SetCheckNameErrors = Edit<80, I, F, I>;
using Prefs_SetCheckUnlikelyDates = Edit<81, I, F, I>;
using Spell_LoadOptions = Edit<82, I, I*, I*, I*>;
using Spell_SaveOptions = Edit<83, I, I, I, I>;
using Prefs_SetFastfieldNames = Edit<85, I, F, I>;
using Prefs_SetFastfieldIndFacts = Edit<87, I, F, I>;
using Prefs_SetFastfieldMrgFacts = Edit<89, I, F, I>;
using Prefs_SetFastfieldSources = Edit<91, I, F, I>;
using Prefs_SetFastfieldCauseOfDeath = Edit<93, I, F, I>;
using Prefs_SetFastfieldCategory = Edit<95, I, F, I>;
using Prefs_SetFastfieldAddress = Edit<97, I, F, I>;
using Prefs_SetDateFormat = Edit<99, I, F, U /*format word*/>;
using Prefs_SetMeasureSystem = Edit<105, I, F, I>;
using Prefs_SetDoubleDateYear = Edit<107, I, F, I>;
// A chain's reference is the four stored bytes that request 108 locates; writing or freeing the
// chain rewrites them.
using Chain_Free = Edit<112, I, F, void* /*reference of 108*/>;
using Chain_Write = Edit<113, I, F, void* /*reference of 108*/, const void* /*data*/, U /*bytes*/,
                         U /*offset*/, U /*new length*/, I /*field code*/, U /*owner*/>;
using Prefs_SetChildAgeLimit = Edit<115, I, F, I>;
using Prefs_SetLdsFormats = Edit<117, I, F, I>;
using Prefs_SetLabelText = Edit<118, I, F, I /*slot*/, I /*kind*/, S /*text*/, S /*default*/>;
using Prefs_SetPictureCompression = Edit<121, I, F, I>;
using Prefs_SetPhotoCdResolution = Edit<123, I, F, I>;
using Prefs_SetIndRefNumAuto = Edit<130, I, F, I>;
using Prefs_SetMrgRefNumAuto = Edit<131, I, F, I>;
using Prefs_SetIndRefNumPrefix = Edit<132, I, F, I>;
using Prefs_SetIndRefNumSuffix = Edit<133, I, F, I>;
using Prefs_SetMrgRefNumPrefix = Edit<134, I, F, I>;
using Prefs_SetMrgRefNumSuffix = Edit<135, I, F, I>;
using Prefs_SetRefNumAffix = Edit<137, I, F, I /*affix 0-3*/, S>;
using HelpPrefs_SetAllBubble = Edit<140, I, I /*0, 1 or 2*/>;
using HelpPrefs_SetAllCueCards = Edit<141, I, I>;
using Prefs_SetFactsPageSort = Edit<143, I, I>;
using Prefs_SetClickToFamilyPage = Edit<145, I, I>;
using Prefs_SetSoundexCdSearch = Edit<147, I, F, I>;
using MatchList_Set = Edit<156, I, MatchList*, U /*index*/, const void* /*16-byte entry*/>;
using Merge_ServiceDropIndividual = Edit<157, I, void* /*merge work*/, U, void* /*merge lists*/>;
using Merge_ServiceDropPair = Edit<158, I, void* /*merge work*/, U /*record B*/, U /*record A*/>;

// ---- MfcSvc_Query ----
using Ind_GetSex = Query<0, I, F, U>;
using Mrg_GetKind = Query<59, I, F, U /*marriage*/, I /*96*/>;
using Mrg_GetStatus = Query<61, I, F, U /*marriage*/, I /*95*/>;
using HelpPrefs_BubbleState = Query<138, I>;
using HelpPrefs_CueCardState = Query<139, I>;
using Ini_GetInt = Query<148, I, S, S, I>;

// ---- MfcSvc_Navigate: relatives, marriages, new records ----
using Ind_GetNumber = Navigate<22, I, F, U, I /*field*/>;
using Ind_GetFatherIn = Navigate<26, U, F, U, I /*natural only*/, U /*family*/>;
using Ind_GetMotherIn = Navigate<27, U, F, U, I /*natural only*/, U /*family*/>;
using Mrg_GetSpouseOf = Navigate<40, U, F, U, U /*marriage*/>;
using Ind_GetMarriage = Navigate<41, U, F, U, U /*number from 1, 0 the last*/>;
using Ind_GetPreferredMarriage = Navigate<42, U, F, U>;
using Fam_NewIndividual = Navigate<44, U, F, I /*sex*/>;
using Fam_NewMarriage = Navigate<45, U, F>;
using FactSvc_RowType = Navigate<49, I, Rows, U>;
using FactSvc_RowValue = Navigate<50, I, Rows, U>;
using Ind_GetPreferredParents = Navigate<51, U, F, U>;
using Mrg_GetChild = Navigate<64, U, F, U /*marriage*/, U /*number from 1*/>;
using Ind_GetParents = Navigate<70, U, F, U, U /*family*/>;
using Ind_GetFather = Navigate<72, U, F, U, I /*natural*/>;
using Ind_GetMother = Navigate<73, U, F, U, I /*natural*/>;
using Mrg_GetLink = Navigate<74, U, F, U /*marriage*/, I /*83, 84 or 85*/, U /*number*/>;
using Prefs_GetDateFormat = Navigate<98, U, F>;
using Chain_GetLength = Navigate<110, U, F, U /*chain*/>;
using Ini_GetColor = Navigate<151, U, S /*key*/, U /*default colour*/>;
using MatchList_Count = Navigate<153, U, MatchList*>;
using MatchList_CountLive = Navigate<154, U, MatchList*>;

// ---- MfcSvc_Count ----
using Ind_GetParentsCount = Count<24, U, F, U>;
using Ind_GetMarriageCount = Count<25, U, F, U>;
using Ind_RelationToParent = Count<28, I, F, U, U /*parent*/>;
using Ind_FindParents = Count<36, U, F, U /*marriage*/, U /*individual*/>;
// 0 nothing chosen, 1 other parents chosen (in the link), 2 create new parents.
using OtherParents_Dialog =
    Count<37, I, F, U, U /*initial row*/, MfcParentLink* /*chosen*/, U* /*kept family*/,
          I* /*keep father*/, I* /*keep mother*/, I /*allow create*/, HWND, I /*read only*/>;
using Mrg_GetChildCount = Count<63, U, F, U /*marriage*/>;
using Prefs_GetMeasureDefault = Count<104, I, F>;
using Prefs_GetDoubleDateYear = Count<106, I, F>;
using Chain_Read = Count<109, I, F, U /*chain*/, void*, U /*offset*/, U /*bytes*/>;
using Prefs_GetChildAgeLimit = Count<114, I, F>;
using Prefs_GetPictureCompression = Count<120, I, F>;
using Prefs_GetPhotoCdResolution = Count<122, I, F>;

// ---- MfcSvc_MakeDate, MfcSvc_Misc, MfcSvc_MergeCall ----
using DateSet = MfcRequest<MfcSlot::MakeDate, 103, std::uint64_t, I /*year*/, I /*month*/,
                           I /*day*/, I /*kind*/>;
using Prefs_LabelChainSlot = MfcRequest<MfcSlot::Misc, 108, void*, F, I /*kind*/, I /*number*/>;
using MergeDlg_CompareIndividuals =
    MfcRequest<MfcSlot::MergeCall, 159, I, HWND, void* /*merge state*/, F, U /*record B*/,
               U /*record A*/, I /*mode 1 or 7*/, U* /*flags out*/, I /*merge flag*/>;
}  // namespace mfcreq

// Every request with the service that answers it, in code order: the vocabulary both sides share.
// A test client walks it to call every code through its slot, and through every other slot.
struct MfcRequestCode {
  MfcSlot slot;
  std::int32_t code;
  template <typename Request>
  static constexpr MfcRequestCode Of() {
    return {Request::slot, Request::code};
  }
};
inline constexpr MfcRequestCode kMfcRequestCodes[] = {
    MfcRequestCode::Of<mfcreq::Ind_GetSex>(),
    MfcRequestCode::Of<mfcreq::Ind_SetSex>(),
    MfcRequestCode::Of<mfcreq::FactSvc_SetName>(),
    MfcRequestCode::Of<mfcreq::Ind_GetFactText>(),
    MfcRequestCode::Of<mfcreq::FactSvc_BuildRows>(),
    MfcRequestCode::Of<mfcreq::FactSvc_RowText>(),
    MfcRequestCode::Of<mfcreq::FactSvc_RowInfo>(),
    MfcRequestCode::Of<mfcreq::Ind_SetFieldFromText>(),
    MfcRequestCode::Of<mfcreq::FactSvc_EditCell>(),
    MfcRequestCode::Of<mfcreq::PagedArray_Init>(),
    MfcRequestCode::Of<mfcreq::PagedArray_Free>(),
    MfcRequestCode::Of<mfcreq::FactSvc_OfferedTypeLabel>(),
    MfcRequestCode::Of<mfcreq::Notes_GetIndText>(),
    MfcRequestCode::Of<mfcreq::Notes_SetIndText>(),
    MfcRequestCode::Of<mfcreq::FactSvc_CheckIndividual>(),
    MfcRequestCode::Of<mfcreq::FactSvc_CheckCouple>(),
    MfcRequestCode::Of<mfcreq::FactSvc_AddFact>(),
    MfcRequestCode::Of<mfcreq::FactSvc_RowPreferred>(),
    MfcRequestCode::Of<mfcreq::Huge_Free>(),
    MfcRequestCode::Of<mfcreq::FactSvc_MakePreferred>(),
    MfcRequestCode::Of<mfcreq::FactSvc_Title>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetMeasureSystemRaw>(),
    MfcRequestCode::Of<mfcreq::Ind_GetNumber>(),
    MfcRequestCode::Of<mfcreq::Ind_SetNumber>(),
    MfcRequestCode::Of<mfcreq::Ind_GetParentsCount>(),
    MfcRequestCode::Of<mfcreq::Ind_GetMarriageCount>(),
    MfcRequestCode::Of<mfcreq::Ind_GetFatherIn>(),
    MfcRequestCode::Of<mfcreq::Ind_GetMotherIn>(),
    MfcRequestCode::Of<mfcreq::Ind_RelationToParent>(),
    MfcRequestCode::Of<mfcreq::Ind_SetParentage>(),
    MfcRequestCode::Of<mfcreq::FactSvc_SetRelation>(),
    MfcRequestCode::Of<mfcreq::Ind_GetFlag>(),
    MfcRequestCode::Of<mfcreq::Ind_SetFlag>(),
    MfcRequestCode::Of<mfcreq::Ind_GetParentUseFlag>(),
    MfcRequestCode::Of<mfcreq::Ind_SetParentUseFlag>(),
    MfcRequestCode::Of<mfcreq::FldValue_ParentageText>(),
    MfcRequestCode::Of<mfcreq::Ind_FindParents>(),
    MfcRequestCode::Of<mfcreq::OtherParents_Dialog>(),
    MfcRequestCode::Of<mfcreq::String_Load>(),
    MfcRequestCode::Of<mfcreq::Ind_FormatName>(),
    MfcRequestCode::Of<mfcreq::Mrg_GetSpouseOf>(),
    MfcRequestCode::Of<mfcreq::Ind_GetMarriage>(),
    MfcRequestCode::Of<mfcreq::Ind_GetPreferredMarriage>(),
    MfcRequestCode::Of<mfcreq::Ind_FixSpouseOrderAll>(),
    MfcRequestCode::Of<mfcreq::Fam_NewIndividual>(),
    MfcRequestCode::Of<mfcreq::Fam_NewMarriage>(),
    MfcRequestCode::Of<mfcreq::Fam_AttachSpouse>(),
    MfcRequestCode::Of<mfcreq::Citation_CountForField>(),
    MfcRequestCode::Of<mfcreq::Source_Box>(),
    MfcRequestCode::Of<mfcreq::FactSvc_RowType>(),
    MfcRequestCode::Of<mfcreq::FactSvc_RowValue>(),
    MfcRequestCode::Of<mfcreq::Ind_GetPreferredParents>(),
    MfcRequestCode::Of<mfcreq::Number_ParseUnsigned>(),
    MfcRequestCode::Of<mfcreq::MsgBox_WarnIf>(),
    MfcRequestCode::Of<mfcreq::DB_SetNoUndo>(),
    MfcRequestCode::Of<mfcreq::Undo_Begin>(),
    MfcRequestCode::Of<mfcreq::Mrg_GetFactText>(),
    MfcRequestCode::Of<mfcreq::Mrg_SetFieldFromText>(),
    MfcRequestCode::Of<mfcreq::Mrg_InsertChild>(),
    MfcRequestCode::Of<mfcreq::Mrg_GetKind>(),
    MfcRequestCode::Of<mfcreq::FldValue_KindText>(),
    MfcRequestCode::Of<mfcreq::Mrg_GetStatus>(),
    MfcRequestCode::Of<mfcreq::FldValue_StatusText>(),
    MfcRequestCode::Of<mfcreq::Mrg_GetChildCount>(),
    MfcRequestCode::Of<mfcreq::Mrg_GetChild>(),
    MfcRequestCode::Of<mfcreq::Notes_GetMrgText>(),
    MfcRequestCode::Of<mfcreq::Notes_SetMrgText>(),
    MfcRequestCode::Of<mfcreq::FactSvc_DropEmptyRow>(),
    MfcRequestCode::Of<mfcreq::DB_IsChanged>(),
    MfcRequestCode::Of<mfcreq::Ind_GetParents>(),
    MfcRequestCode::Of<mfcreq::Ind_CopyParentRelation>(),
    MfcRequestCode::Of<mfcreq::Ind_GetFather>(),
    MfcRequestCode::Of<mfcreq::Ind_GetMother>(),
    MfcRequestCode::Of<mfcreq::Mrg_GetLink>(),
    MfcRequestCode::Of<mfcreq::DateCalc_Run>(),
    MfcRequestCode::Of<mfcreq::Ini_GetBool>(),
    MfcRequestCode::Of<mfcreq::Ini_PutBool>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetCheckNameErrors>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetCheckUnlikelyDates>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetCheckNameErrors>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetCheckUnlikelyDates>(),
    MfcRequestCode::Of<mfcreq::Spell_LoadOptions>(),
    MfcRequestCode::Of<mfcreq::Spell_SaveOptions>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetFastfieldNames>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetFastfieldNames>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetFastfieldIndFacts>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetFastfieldIndFacts>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetFastfieldMrgFacts>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetFastfieldMrgFacts>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetFastfieldSources>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetFastfieldSources>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetFastfieldCauseOfDeath>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetFastfieldCauseOfDeath>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetFastfieldCategory>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetFastfieldCategory>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetFastfieldAddress>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetFastfieldAddress>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetDateFormat>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetDateFormat>(),
    MfcRequestCode::Of<mfcreq::DateMonthString>(),
    MfcRequestCode::Of<mfcreq::Label>(),
    MfcRequestCode::Of<mfcreq::DateToStringFormat>(),
    MfcRequestCode::Of<mfcreq::DateSet>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetMeasureDefault>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetMeasureSystem>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetDoubleDateYear>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetDoubleDateYear>(),
    MfcRequestCode::Of<mfcreq::Prefs_LabelChainSlot>(),
    MfcRequestCode::Of<mfcreq::Chain_Read>(),
    MfcRequestCode::Of<mfcreq::Chain_GetLength>(),
    MfcRequestCode::Of<mfcreq::Fact_NameForm>(),
    MfcRequestCode::Of<mfcreq::Chain_Free>(),
    MfcRequestCode::Of<mfcreq::Chain_Write>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetChildAgeLimit>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetChildAgeLimit>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetLdsFormats>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetLdsFormats>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetLabelText>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetLabelText>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetPictureCompression>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetPictureCompression>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetPhotoCdResolution>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetPhotoCdResolution>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetIndRefNumAuto>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetMrgRefNumAuto>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetIndRefNumPrefix>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetIndRefNumSuffix>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetMrgRefNumPrefix>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetMrgRefNumSuffix>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetIndRefNumAuto>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetMrgRefNumAuto>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetIndRefNumPrefix>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetIndRefNumSuffix>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetMrgRefNumPrefix>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetMrgRefNumSuffix>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetRefNumAffix>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetRefNumAffix>(),
    MfcRequestCode::Of<mfcreq::HelpPrefs_BubbleState>(),
    MfcRequestCode::Of<mfcreq::HelpPrefs_CueCardState>(),
    MfcRequestCode::Of<mfcreq::HelpPrefs_SetAllBubble>(),
    MfcRequestCode::Of<mfcreq::HelpPrefs_SetAllCueCards>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetFactsPageSort>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetFactsPageSort>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetClickToFamilyPage>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetClickToFamilyPage>(),
    MfcRequestCode::Of<mfcreq::Prefs_GetSoundexCdSearch>(),
    MfcRequestCode::Of<mfcreq::Prefs_SetSoundexCdSearch>(),
    MfcRequestCode::Of<mfcreq::Ini_GetInt>(),
    MfcRequestCode::Of<mfcreq::Ini_PutInt>(),
    MfcRequestCode::Of<mfcreq::Ini_PutString>(),
    MfcRequestCode::Of<mfcreq::Ini_GetColor>(),
    MfcRequestCode::Of<mfcreq::FactName_CheckKind>(),
    MfcRequestCode::Of<mfcreq::MatchList_Count>(),
    MfcRequestCode::Of<mfcreq::MatchList_CountLive>(),
    MfcRequestCode::Of<mfcreq::MatchList_Get>(),
    MfcRequestCode::Of<mfcreq::MatchList_Set>(),
    MfcRequestCode::Of<mfcreq::Merge_ServiceDropIndividual>(),
    MfcRequestCode::Of<mfcreq::Merge_ServiceDropPair>(),
    MfcRequestCode::Of<mfcreq::MergeDlg_CompareIndividuals>(),
};

namespace mfc_detail {
constexpr bool codes_in_order() {
  for (std::size_t i = 1; i < std::size(kMfcRequestCodes); ++i) {
    if (kMfcRequestCodes[i - 1].code >= kMfcRequestCodes[i].code) return false;
  }
  return true;
}
}  // namespace mfc_detail
// One code, one service.
static_assert(mfc_detail::codes_in_order(), "a request code is named twice");

static_assert(sizeof(std::intptr_t) >= sizeof(std::uint64_t),
              "a packed date comes back whole in one result");
