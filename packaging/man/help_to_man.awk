# Turns the admin tool's --help text into its manual page (man(7) macros), so that the page
# lists the commands the tool has. The text it reads:
#
#   Usage: zachet-admin COMMAND [ARGUMENTS]      the synopsis, further lines indented
#   (paragraphs)                                 the description
#   Commands:
#     SYNOPSIS   DESCRIPTION                     an item: two or more spaces between the two
#                continued description           indented further
#     SYNOPSIS                                   alone on its line: one more synopsis of the
#                                                item that follows
#       --OPTION   DESCRIPTION                   an option of the item above
#   (paragraphs)                                 notes
#
# Variables: name (the text of the NAME section), version, date.

function text(s) {
    gsub(/\\/, "\\e", s)
    gsub(/-/, "\\-", s)
    if (s ~ /^[.']/) s = "\\&" s
    return s
}
function trim(s) {
    sub(/^ +/, "", s)
    sub(/ +$/, "", s)
    return s
}
# Splits an item line into syn and desc (desc empty when the line has only a synopsis).
function split_item(s) {
    s = trim(s)
    if (match(s, /  +/)) {
        syn = substr(s, 1, RSTART - 1)
        desc = substr(s, RSTART + RLENGTH)
    } else {
        syn = s
        desc = ""
    }
}
function open_body() {
    if (!in_body) print ".RS"
    in_body = 1
}
function close_item() {
    if (in_body) print ".RE"
    in_body = 0
    in_item = 0
    pending = 0
}
function paragraph_line(s) {
    if (need_pp) print ".PP"
    need_pp = 0
    print text(s)
}

BEGIN {
    printf ".TH ZACHET\\-ADMIN 1 \"%s\" \"zachet %s\" \"User Commands\"\n", date, version
    print ".SH NAME"
    print "zachet\\-admin \\- " text(name)
    state = "start"
}

state == "start" && /^Usage: / {
    print ".SH SYNOPSIS"
    sub(/^Usage: +/, "")
    print text($0)
    state = "usage"
    next
}
state == "usage" && /^ +[^ ]/ {
    print ".br"
    print text(trim($0))
    next
}
state == "usage" && /^$/ {
    print ".SH DESCRIPTION"
    state = "description"
    next
}

/^Commands:$/ {
    print ".SH COMMANDS"
    state = "commands"
    next
}
state == "commands" && /^$/ {
    close_item()
    print ".SH NOTES"
    state = "notes"
    next
}
state == "commands" && /^  [^ ]/ {
    split_item($0)
    if (syn ~ /^-/) {
        # an option of the tool itself, such as --help
        close_item()
        print ".TP"
        print ".B " text(syn)
        print text(desc)
        next
    }
    if (!pending) {
        close_item()
        print ".PP"
    } else {
        print ".br"
    }
    print ".B " text(syn)
    in_item = 1
    pending = (desc == "")
    if (!pending) {
        open_body()
        print text(desc)
    }
    next
}
state == "commands" && /^    +-/ {
    split_item($0)
    open_body()
    print ".TP"
    print ".B " text(syn)
    print text(desc)
    next
}
state == "commands" && /^ +[^ ]/ {
    # the description, continued or (after a long synopsis) begun on a line of its own
    if (in_item && !in_body) open_body()
    pending = 0
    print text(trim($0))
    next
}

/^$/ { need_pp = 1; next }
{ paragraph_line($0) }
