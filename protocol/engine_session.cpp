/*
 * Builds the session both dialects run on: tables come first, and if they fail null is returned
 * before any session exists; book path, hash table and search state follow.
 */
#include "protocol/engine_session.h"

#include "board/isaac.h"
#include "board/tables.h"
#include "protocol/program_files.h"
#include "support/fault.h"

namespace zem {

std::unique_ptr<EngineSession> StartEngine() {
  processRandomPair().seedZero();
  if (!buildTables()) return nullptr;
  InstallFaultTranslator();
  auto session = std::make_unique<EngineSession>();
  MainSearch& search = session->search;
  search.shared.settings.bookPath = DefaultBookPath();
  search.shared.hashTable.ResizeHashTable(HashTable::DefaultLog2Bytes);
  ResetSearchState(search);
  return session;
}

}  // namespace zem
