# Sourced by the look-at scripts: script lines that type the longest values the case card
# holds (30 characters for names and addresses, 20 for the court's numbers, a full order
# date, a seven-figure amount, a long note). The SSNs are left to the caller.
type_longest_case_values() {
    local name30="Maximiliana Christodoulopoulos"
    local addr30="12345 North Westmoreland Blvd."
    local city30="Rancho Santa Margarita CA 9268"
    local num20="CV-2026-000123-45678"
    local f
    for f in "CPR Child Name" "CPR Payee Name" "CPR Recipient Name"; do echo "type \"$f\" \"$name30\""; done
    for f in "CPR Payee Address" "CPR Recipient Address"; do echo "type \"$f\" \"$addr30\""; done
    for f in "CPR Payee City/St/Zip" "CPR Recipient C/S/Z"; do echo "type \"$f\" \"$city30\""; done
    for f in "CPR Case Number" "CPR File Number" "CPR Civil Number"; do echo "type \"$f\" \"$num20\""; done
    echo "type \"CPR Order Date\" 12312026"
    echo "type \"CPR Payment Amount\" 1234567.89"
    echo "type \"CPR Notes\" \"Notes of the longest kind: the order was changed twice, once in May and once in June, and the payee moved to another county before the hearing; see the file for the letters and the court's orders.\""
}
