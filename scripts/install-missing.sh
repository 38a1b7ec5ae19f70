# install_missing PACKAGE...: apt-get installs only those not yet installed
# (through sudo when not root). Sourced by the build scripts.

# apt-get with these arguments, quietly; while another apt or dpkg holds the
# package lock (a fresh machine's unattended upgrades, a second build), it
# waits for it, up to 10 minutes, with a line saying so.
apt_get_waiting() {
  local out tries=0
  while ! out=$($sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>&1); do
    case $out in
      *"Could not get lock"* | *"Unable to lock"* | *"Unable to acquire"*) ;;
      *) printf '%s\n' "$out" >&2; return 1 ;;
    esac
    [ "$tries" -eq 0 ] && echo "Another apt or dpkg holds the package lock: waiting for it to finish (up to 10 minutes)" >&2
    tries=$(( tries + 1 ))
    [ "$tries" -lt 120 ] || { printf '%s\n' "$out" >&2; return 1; }
    sleep 5
  done
}

install_missing() {
  local missing=()
  for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  apt_get_waiting update -qq
  apt_get_waiting install -y -qq --no-install-recommends "${missing[@]}"
}
