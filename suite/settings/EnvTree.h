#pragma once
// Hierarchical data trees: nested sub-trees of entries, each entry a key with a value (a "plain"
// entry) or a key with a sub-tree. A key may occur more than once in one level; occurrences count
// from 1 in stored order. A sub-tree argument names a level below the handle by a path joined with
// env_get_delimiter() ("A\B"); an empty sub-tree means the handle's own level. A key may be a
// path too.
//
// The text form is a superset of the INI syntax (suite/settings/IniFile.h), so that one file serves the
// ini_ calls and the env_ calls, and a tree written back holds unchanged what was read:
//   plain entries of the top level stand before the first section; "[A]" holds A's plain
//   entries, "[A\B]" those of B inside A; a sub-tree that stands before a plain entry of its
//   level is placed by a marker line ";@sub B" in that level's section (a comment to INI readers).
// A value put under the key path "A\B" of the top level is what ini_ sees as key "B" of section
// "A". Names compare without case, names and values are trimmed, values hold no line breaks,
// keys no "=" (such puts are refused). At most 64 levels.
//
// Results: handles are null on failure or when missing; read/write 0 ok, negative failure;
// env_get and env_get_string answer the length of what they deliver, env_get_long 0, when found;
// negative when missing or, for env_get_long, when the value is no number.
//
// Occurrences: plain reads and puts count the plain entries of the key, env_open_subenv the
// sub-trees of the key; env_delete, env_exist and env_count_elements count both kinds.
// env_delete with occurrence 0 deletes every entry of the key. A handle into a deleted sub-tree
// is dangling, as are handles after env_close of their root.
#include <QByteArray>
#include <QString>
#include <functional>

struct EnvNode;
using EnvHandle = EnvNode*;

enum EnvEntryKind { EnvNone = 0, EnvPlain = -1, EnvSubtree = -2 };

struct EnvCursor {
    EnvNode* level = nullptr;
    int index = 0;
};

EnvHandle env_open(int mode);                 // a new empty tree; mode 1 for the document types file, else 0
                                              // (kept with the tree; both modes read and write alike)
void env_close(EnvHandle handle, int flag = 0);   // a root frees its tree; a sub-tree handle only ends
// Reads into the handle's level (an empty root takes over the file's layout; otherwise the
// entries are appended). Missing file -2, unreadable -3.
int env_read_file(const QString& path, EnvHandle handle);
int env_write_file(const QString& path, EnvHandle handle);   // atomic
// Stream forms: the reader answers the next byte (0..255) or -1 at the end; the writer is called
// with each byte and finally with -1, and answers negative on failure.
int env_read(const std::function<int()>& reader, EnvHandle handle);
int env_write(const std::function<int(int)>& writer, EnvHandle handle);
QString env_get_delimiter();

EnvHandle env_open_subenv(EnvHandle handle, const QString& subtree, const QString& key, int occurrence = 1);
EnvHandle env_create_subenv(EnvHandle handle, const QString& subtree, const QString& key);
int env_create_path(EnvHandle handle, const QString& path);   // creates every missing level; 0 ok

int env_get(EnvHandle handle, const QString& subtree, const QString& key, int occurrence, QByteArray& value);
int env_get_string(EnvHandle handle, const QString& subtree, const QString& key, int occurrence, QString& value,
                   int capacity = 0);
int env_get_long(EnvHandle handle, const QString& subtree, const QString& key, int occurrence, long& value);
// The stored value itself, valid until the entry changes; null when missing.
const QString* env_get_reference(EnvHandle handle, const QString& subtree, const QString& key, int occurrence);

// Puts the value of that occurrence (replacing it, or appending when it is the next one); 0 ok.
int env_put(EnvHandle handle, const QString& subtree, const QString& key, int occurrence, const QByteArray& value);
int env_put_string(EnvHandle handle, const QString& subtree, const QString& key, int occurrence,
                   const QString& value);
int env_put_long(EnvHandle handle, const QString& subtree, const QString& key, int occurrence, long value);
int env_delete(EnvHandle handle, const QString& subtree, const QString& key, int occurrence);  // 0 ok
// EnvPlain or EnvSubtree (non-zero) when present, 0 when not.
int env_exist(EnvHandle handle, const QString& subtree, const QString& key, int occurrence);
int env_count_elements(EnvHandle handle, const QString& subtree, const QString& key);  // empty key: all entries

// One entry per call in stored order; answer EnvPlain, EnvSubtree or EnvNone (0) when none is left.
int env_get_first(EnvHandle handle, const QString& subtree, QString& key, QString& value, EnvCursor& cursor);
int env_get_next(EnvHandle handle, const QString& subtree, QString& key, QString& value, EnvCursor& cursor);
// The sub-tree that the cursor's last env_get_first/env_get_next gave (null after a plain entry
// or at the end): a walk opens each sub-tree where it stands instead of looking it up by name.
EnvHandle env_cursor_subenv(const EnvCursor& cursor);
// Deletes the sub-tree itself (as env_delete of its name and occurrence would); the handle and
// those inside it are gone afterwards. 0 when deleted.
int env_delete_subenv(EnvHandle subtree);
int env_get_pos(EnvHandle handle, const QString& subtree, QString& key, QString& value, int position);  // from 1
