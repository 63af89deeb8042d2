#!/usr/bin/env bash
# The editor as git's: "git commit" with GIT_EDITOR='tiva +1' opens the
# message file at its first line; the message typed there and saved is the
# commit's once the editor ends.
set -u
. "$(dirname "$0")/session.sh"

command -v git >/dev/null || { echo "SKIP: git is not installed"; exit 77; }

repo="$work/repo"
mkdir "$repo"
(
  cd "$repo" &&
    git init -q &&
    git config user.name 'Test Person' &&
    git config user.email 'test@localhost' &&
    git config commit.gpgsign false &&
    printf 'content\n' >file.txt &&
    git add file.txt
) || fail "no scratch repository"

start_shell
tm send-keys "clear; cd repo && GIT_CONFIG_NOSYSTEM=1 GIT_EDITOR=$(printf '%q' "$(printf '%q' "$tiva") +1") git commit -q; echo \$? >../.status; cd .." Enter
wait_until row_has 1 'COMMIT_EDITMSG' || fail "git did not start the editor on its message"
wait_until status_line_painted || fail "the status line was not painted"
wait_until row_has 3 '# Please enter the commit message' || fail "the message's template is not shown"
keys -l 'Add the file'
wait_until row_has 2 'Add the file' || fail "the message went elsewhere than the first line"
key F2
key M-x
[ "$(exit_status)" = 0 ] || fail "git commit ended with status $(cat "$work/.status")"
subject=$(git -C "$repo" log -1 --format=%s)
[ "$subject" = 'Add the file' ] || fail "the commit's message is '$subject'"
terminal_given_back || fail "terminal not given back after git commit"

echo "PASS: git commit with GIT_EDITOR='tiva +1'"
exit 0
