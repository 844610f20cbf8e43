// The shop's items as its list and item pages draw them; GBK, as the pages that load it. An item
// for "members" shows only to a signed-in visitor (the tests wall its page); a "removed" one is
// still listed, but its page finds nothing. Each list page lists the items from..to, and the
// last one more, up to "more", once the visitor has scrolled to its end. An item's pictures are
// img/ID_main_N.jpg (3), img/ID_sku_N.jpg (one per colour) and img/ID_desc_N.jpg (2); the other
// shop's, img/ID.jpg. tools/sample-site/make_shop.py makes them from this table.
var ShopData = {
"shop": {"name": "拾贝示范店", "logo": "img/logo.png"},
"items": {
"700101": {"title": "亚麻短袖衬衫", "price": "129.00", "colours": ["米白", "浅蓝"]},
"700102": {"title": "针织开衫外套", "price": "168.00", "colours": ["燕麦色"]},
"700103": {"title": "阔腿休闲长裤", "price": "139.00", "colours": ["卡其", "黑色"]},
"700104": {"title": "草编遮阳帽", "price": "59.00", "colours": ["本色"]},
"700105": {"title": "棉麻连衣长裙", "price": "229.00", "colours": ["墨绿", "酒红"]},
"700106": {"title": "纯棉圆领T恤", "price": "49.00", "colours": ["白色"]},
"700107": {"title": "高腰牛仔半裙", "price": "119.00", "colours": ["浅蓝", "深蓝"]},
"700108": {"title": "真丝印花丝巾", "price": "199.00", "colours": ["粉色"]},
"700109": {"title": "羊毛混纺围巾", "price": "159.00", "colours": ["驼色", "灰色"]},
"700110": {"title": "帆布单肩包", "price": "89.00", "colours": ["米色"]},
"700111": {"title": "复古小方包", "price": "179.00", "colours": ["棕色", "黑色"]},
"700112": {"title": "软底平底单鞋", "price": "209.00", "colours": ["杏色"]},
"700113": {"title": "法式碎花衬衫", "price": "149.00", "colours": ["蓝花", "黄花"]},
"700114": {"title": "宽松套头卫衣", "price": "159.00", "colours": ["藏青"]},
"700115": {"title": "工装束脚裤", "price": "145.00", "colours": ["军绿", "卡其"]},
"700116": {"title": "格纹西装外套", "price": "299.00", "colours": ["灰格"]},
"700117": {"title": "百褶中长半裙", "price": "135.00", "colours": ["雾蓝", "奶白"]},
"700118": {"title": "珍珠发夹套装", "price": "39.00", "colours": ["金色"]},
"700119": {"title": "亚麻抽绳短裤", "price": "99.00", "colours": ["本白", "燕麦"]},
"700120": {"title": "棉质条纹睡衣", "price": "169.00", "colours": ["蓝条"]},
"700121": {"title": "轻薄防晒开衫", "price": "109.00", "colours": ["浅紫", "薄荷绿"]},
"700122": {"title": "编织手提篮包", "price": "129.00", "colours": ["原色"]},
"700123": {"title": "德训休闲板鞋", "price": "239.00", "colours": ["白绿", "白棕"]},
"700124": {"title": "灯芯绒渔夫帽", "price": "69.00", "colours": ["咖啡"]},
"700125": {"title": "毛圈运动袜三双装", "price": "35.00", "colours": ["混色", "纯白"]},
"700126": {"title": "印花帆布围裙", "price": "59.00", "colours": ["橙色"]},
"700127": {"title": "夏季冰丝凉席", "price": "188.00", "removed": true},
"700128": {"title": "羊绒高领毛衣", "price": "499.00", "colours": ["燕麦", "黑色"], "members": true},
"700129": {"title": "双面呢大衣", "price": "899.00", "colours": ["驼色"], "members": true},
"700130": {"title": "小牛皮短靴", "price": "459.00", "colours": ["黑色", "棕色"], "members": true}
},
"pages": [{"from": "700101", "to": "700112"}, {"from": "700113", "to": "700124"},
          {"from": "700125", "to": "700127", "more": "700130"}],
"otherShop": {"name": "邻家小铺", "items": {
"800201": {"title": "手工陶瓷马克杯", "price": "45.00"},
"800202": {"title": "北欧棉麻抱枕", "price": "79.00"},
"800203": {"title": "实木收纳托盘", "price": "66.00"},
"800204": {"title": "香薰蜡烛礼盒", "price": "128.00"},
"800205": {"title": "玻璃冷水壶", "price": "58.00"},
"800206": {"title": "藤编杂物筐", "price": "88.00"}
}}
};
