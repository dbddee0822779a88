/*
 * Builds the host's messages as strings and prints them in say(), the one function here with an
 * effect. Whole lines go through line(), which puts the application's name in front. Reasons are
 * returned bare, so that lives_instead() or one_window_off() can set them inside a line.
 */
#include "framework/host/notices.h"

#include <cstdio>

#include "framework/host/handover_protocol.h"

namespace parvola::host::notice {

namespace {

QString line(const AppIdentity& identity, const QString& text) { return identity.name + QStringLiteral(": ") + text; }

}  // namespace

// The parameter hides the helper line() in this function. The text is passed as an argument to %s,
// so a percent sign in it is printed as it stands.
void say(const QString& line) {
  if (line.isEmpty()) return;
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

QString too_many_arguments(const AppIdentity& identity, qsizetype count) {
  // The scheme is filled in last, so a percent sign in it is not taken for a placeholder. With 3
  // arguments and the scheme foo the text reads: ignoring 3 arguments: give at most one foo: link.
  return line(identity,
              QStringLiteral("ignoring %1 arguments: give at most one %2: link").arg(count).arg(identity.scheme));
}

QString refused_argument(const AppIdentity& identity, const QString& reason) {
  return line(identity, QStringLiteral("ignoring the argument: ") + reason);
}

QString refused_activation(const AppIdentity& identity, const QString& variable) {
  return line(identity, QStringLiteral("ignoring $%1: it is not %2 bytes at most of printable ASCII without spaces; "
                                       "the window already open may not come to the front")
                            .arg(variable)
                            .arg(handover::kMaxActivationPartBytes));
}

// The refusal already starts with the application's name, so this appends to it and does not call
// line() again.
QString starting_at_home(const QString& refusal) { return refusal + QStringLiteral("; starting at /"); }

QString window_keeps_its_page(const QString& refusal) {
  return refusal + QStringLiteral("; the window already open keeps its page and comes to the front");
}

QString instance_refused_link(const AppIdentity& identity) {
  return line(identity, QStringLiteral("the window already open refused the link; it keeps its page"));
}

QString newer_link_on_show(const AppIdentity& identity) {
  return line(identity, QStringLiteral("the window already open shows a link clicked after this one; it keeps "
                                       "that page and comes to the front"));
}

QString taking_over(const AppIdentity& identity, std::chrono::milliseconds patience) {
  // Whole seconds are shown as such: 5000 ms gives 5 s, while 1500 ms stays 1500 ms rather than
  // being cut to 1 s.
  const QString wait = patience.count() % 1000 == 0 ? QStringLiteral("%1 s").arg(patience.count() / 1000)
                                                    : QStringLiteral("%1 ms").arg(patience.count());
  return line(identity, QStringLiteral("the window already open has not answered for %1; this launch opens a window "
                                       "of its own and takes over")
                            .arg(wait));
}

QString not_private(const QString& directory) {
  return QStringLiteral("%1 is not a private directory of this user (someone else may have made it)").arg(directory);
}

QString movable_by_its_owner(const QString& directory, const QString& ancestor) {
  // Both paths go in through one arg() call, which replaces the placeholders in a single pass: a
  // directory named a%2 keeps its name, where two chained calls would put the ancestor into it.
  return QStringLiteral("%1 is not used: %2 belongs to another user, who could move it away").arg(directory, ancestor);
}

QString movable_by_others(const QString& directory, const QString& ancestor) {
  return QStringLiteral("%1 is not used: others may write in %2, which is not sticky, and could move it away")
      .arg(directory, ancestor);
}

QString without_room(const QString& directory, const QString& error) {
  return QStringLiteral("%1 cannot hold the instance's files (%2)").arg(directory, error);
}

QString lives_instead(const AppIdentity& identity, const QStringList& refusals, const QString& directory) {
  // The reasons keep their order: A and B with the directory D read A; B; the instance lives in D
  // instead.
  return line(identity, refusals.join(QStringLiteral("; ")) +
                            QStringLiteral("; the instance lives in %1 instead").arg(directory));
}

QString no_place_left(const QStringList& refusals) {
  // The closing reason joins a copy of the list, so with no refusals it stands alone, without a
  // leading separator.
  return (refusals + QStringList{QStringLiteral("no private directory is left for the instance's socket")})
      .join(QStringLiteral("; "));
}

QString one_window_off(const AppIdentity& identity, const QString& why) {
  // Takes a bare reason, such as no_place_left() or cannot_listen() returns; a whole line would
  // repeat the application's name.
  return line(identity, QStringLiteral("one window per session is off: ") + why +
                            QStringLiteral("; this window runs on its own"));
}

QString lock_file_unusable(const QString& path) { return QStringLiteral("the lock file %1 cannot be made").arg(path); }

QString cannot_listen(const QString& name, const QString& error) {
  return QStringLiteral("cannot listen at %1: %2").arg(name, error);
}

QString cannot_publish(const QString& name, const QString& error) {
  return QStringLiteral("cannot publish %1: %2").arg(name, error);
}

QString no_instance_in_time() { return QStringLiteral("no instance took the link and none could be started in time"); }

QString unknown_user() { return QStringLiteral("the user's security identifier is unknown"); }

QString older_link_ignored(const AppIdentity& identity) {
  return line(identity, QStringLiteral("a link clicked before the one on show arrived late; the window keeps its "
                                       "page"));
}

}  // namespace parvola::host::notice
