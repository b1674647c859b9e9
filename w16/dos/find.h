// find.h - the table of directory searches behind _dos_findfirst/_dos_findnext.
//
// DOS keeps a search's state in the caller's find record; here the record's
// reserved bytes hold the number of a slot in a table of the layer and the
// slot's generation, so that a record whose slot was reused since (the table
// is bounded; a program may abandon a search at any time) ends cleanly with
// ERROR_NO_MORE_FILES instead of continuing someone else's search.
#pragma once

namespace w16 {

constexpr int kMaxSearches = 128;

void ResetFindTable();

}  // namespace w16
