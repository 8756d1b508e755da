// The places of a family file as the Map view and Location Check see them: every place text of
// the individuals' births, deaths, marriages and other facts, gathered by its folded form, with
// the people who use it and the gazetteer entries it names. A place that names exactly one entry
// is resolved; one that names none is unknown, one that names several ambiguous.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FamilyFile;
struct Gazetteer;

// The events a map shows (the map format's choice, bits of kStyleKeyMapEvents).
constexpr std::uint32_t kMapEventBirth = 1u << 0;
constexpr std::uint32_t kMapEventDeath = 1u << 1;
constexpr std::uint32_t kMapEventMarriage = 1u << 2;
constexpr std::uint32_t kMapEventOther = 1u << 3;
constexpr std::uint32_t kMapEventsAll = 0xF;

// A place text longer than this is cut (at a character) before it is looked up or shown.
constexpr std::size_t kMapPlaceMost = 255;
// The people a place keeps for its label and the check's list; a place used by more still
// counts them all.
constexpr std::size_t kMapPlaceMostPeople = 64;

struct MapPerson {
  std::uint32_t individual = 0;
  std::uint16_t field = 0;  // the field code of the place the person uses first
};

struct MapPlace {
  std::string text;                // as the label shows it (MapPlaces_BuildTable), 8-bit
  std::uint32_t key = 0;           // stable key of the folded text, never 0
  std::vector<std::uint32_t> ids;  // the gazetteer entries it names
  std::vector<MapPerson> people;
  std::uint32_t uses = 0;  // people using it, all of them
};

struct MapPlaceTable {
  std::vector<MapPlace> places;  // in the order first met
  // The facts of the chosen events that name a place, and those whose place is resolved (a
  // marriage's place counts once for each spouse).
  std::uint32_t facts = 0;
  std::uint32_t found = 0;
};

// The key of a place text: FNV-1a of its folded form, never 0.
std::uint32_t MapPlaces_Key(const std::string& text);
// Gathers the places of the events in `events` of every individual the file holds.
void MapPlaces_Collect(FamilyFile* file, const Gazetteer* gazetteer, std::uint32_t events,
                       MapPlaceTable* table);
bool MapPlace_IsResolved(const MapPlace& place);
