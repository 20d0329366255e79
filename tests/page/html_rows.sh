# HTML pages in a browser: every glyph inside its own row, none covered by
# the next row's background (html_rows.py says how).
#   html_rows.sh DWELLER_PAGE REPO
set -euo pipefail
exec /usr/bin/python3 "$2/tests/page/html_rows.py" "$(realpath "$1")"
