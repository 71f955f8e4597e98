# The upgrade scripts' quoted names as a PostgreSQL database created with unquoted names has
# them: it folded ID, EMAIL and vFind to lower case. Each script's head shows the command.
s/"ID"/"id"/g
s/"车牌ID"/"车牌id"/g
s/"客户ID"/"客户id"/g
s/"EMAIL"/"email"/g
s/"vFind"/"vfind"/g
